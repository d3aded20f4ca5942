// Host functions that query the environment and the system.
#include "script/host_functions.h"
#include "script/host_placeholder.h"

namespace script {

SCRIPT_HOST_FUNCTION_NOT_BUILT(Lua_GetOSVersion)
SCRIPT_HOST_FUNCTION_NOT_BUILT(Lua_Logout)
SCRIPT_HOST_FUNCTION_NOT_BUILT(Lua_MsgBox)
SCRIPT_HOST_FUNCTION_NOT_BUILT(Lua_IsWow64)
SCRIPT_HOST_FUNCTION_NOT_BUILT(Lua_GetModuleFileName)
SCRIPT_HOST_FUNCTION_NOT_BUILT(Lua_GetCommandLineArgv)
SCRIPT_HOST_FUNCTION_NOT_BUILT(Lua_ExpandEnv)
SCRIPT_HOST_FUNCTION_NOT_BUILT(Lua_GetDriverInstallPath)
SCRIPT_HOST_FUNCTION_NOT_BUILT(Lua_HttpPost)

}  // namespace script
