// Host functions for the registry, shortcuts and COM registration.
#include "script/host_functions.h"
#include "script/host_placeholder.h"

namespace script {

SCRIPT_HOST_FUNCTION_NOT_BUILT(Lua_RegQuery)
SCRIPT_HOST_FUNCTION_NOT_BUILT(Lua_RegAdd)
SCRIPT_HOST_FUNCTION_NOT_BUILT(Lua_RegDel)
SCRIPT_HOST_FUNCTION_NOT_BUILT(Lua_CreateShortcut)
SCRIPT_HOST_FUNCTION_NOT_BUILT(Lua_RegSvr32)
SCRIPT_HOST_FUNCTION_NOT_BUILT(Lua_RegistDll)
SCRIPT_HOST_FUNCTION_NOT_BUILT(Lua_RegVarByCSIDL)

}  // namespace script
