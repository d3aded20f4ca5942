// Host functions that find and end processes.
#include "script/host_functions.h"
#include "script/host_placeholder.h"

namespace script {

SCRIPT_HOST_FUNCTION_NOT_BUILT(Lua_TaskKill)
SCRIPT_HOST_FUNCTION_NOT_BUILT(Lua_KillAllTaskByName)
SCRIPT_HOST_FUNCTION_NOT_BUILT(Lua_GetProcessId)
SCRIPT_HOST_FUNCTION_NOT_BUILT(Lua_GetImagePathByPid)

}  // namespace script
