// Host functions that unpack the payload and write resources to files.
#include "script/host_functions.h"
#include "script/host_placeholder.h"

namespace script {

SCRIPT_HOST_FUNCTION_NOT_BUILT(Lua_UnCompress7z)
SCRIPT_HOST_FUNCTION_NOT_BUILT(Lua_ExtractResource)

}  // namespace script
