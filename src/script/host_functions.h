// The 42 host functions the scripts call, in the order the engine registers them. Each is
// defined in the source file of its area (host_files.cpp, host_registry.cpp, ...).
#pragma once

extern "C" {
#include <lua.h>
}

namespace script {

#define SCRIPT_HOST_FUNCTIONS(X)                                                               \
    X(Lua_UnCompress7z) X(Lua_RegSvr32) X(Lua_RegistDll) X(Lua_RegQuery) X(Lua_RegAdd)         \
    X(Lua_RegDel) X(Lua_CreateShortcut) X(Lua_CreateDirectory) X(Lua_CopyFile) X(Lua_MoveFile) \
    X(Lua_RenameFile) X(Lua_DeleteFile) X(Lua_DeleteFileEx) X(Lua_Exec) X(Lua_ExplorerExec)   \
    X(Lua_TaskKill) X(Lua_SCM) X(Lua_RegVarByCSIDL) X(Lua_ExtractResource) X(Lua_GetOSVersion) \
    X(Lua_Logout) X(Lua_MsgBox) X(Lua_DelFileRecursive) X(Lua_DelFileRecursiveEx)              \
    X(Lua_DeleteFileAfterReboot) X(Lua_IsWow64) X(Lua_GetProcessId) X(Lua_ExitWindows)         \
    X(Lua_GetModuleFileName) X(Lua_GetCommandLineArgv) X(Lua_EnablePrivilege)                 \
    X(Lua_GetTempFileName) X(Lua_GetTempPath) X(Lua_ExpandEnv) X(Lua_GetImagePathByPid)        \
    X(Lua_GetDriverInstallPath) X(Lua_KillAllTaskByName) X(Lua_PathFileExists)                \
    X(Lua_PathYetAnotherMakeUniqueName) X(Lua_ShellExec) X(Lua_HttpPost)                      \
    X(Lua_RemoveEmptyDirectory)

#define SCRIPT_DECLARE_HOST_FUNCTION(name) int name(lua_State* L);
SCRIPT_HOST_FUNCTIONS(SCRIPT_DECLARE_HOST_FUNCTION)
#undef SCRIPT_DECLARE_HOST_FUNCTION

struct HostFunction {
    const char* name;
    // Returns how many pushed values are results; 0 hands the script none.
    lua_CFunction function;
};

// Lua_RegAdd becomes {"Lua_RegAdd", Lua_RegAdd}, so the text always matches the C++ identifier.
#define SCRIPT_HOST_FUNCTION_ENTRY(name) {#name, name},
inline constexpr HostFunction kHostFunctions[] = {SCRIPT_HOST_FUNCTIONS(SCRIPT_HOST_FUNCTION_ENTRY)};
#undef SCRIPT_HOST_FUNCTION_ENTRY

}  // namespace script
