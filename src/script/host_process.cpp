// Host functions that launch programs, control services and the session.
#include "script/host_functions.h"
#include "script/host_placeholder.h"

namespace script {

SCRIPT_HOST_FUNCTION_NOT_BUILT(Lua_Exec)
SCRIPT_HOST_FUNCTION_NOT_BUILT(Lua_ExplorerExec)
SCRIPT_HOST_FUNCTION_NOT_BUILT(Lua_ShellExec)
SCRIPT_HOST_FUNCTION_NOT_BUILT(Lua_SCM)
SCRIPT_HOST_FUNCTION_NOT_BUILT(Lua_EnablePrivilege)
SCRIPT_HOST_FUNCTION_NOT_BUILT(Lua_ExitWindows)

}  // namespace script
