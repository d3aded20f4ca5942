// Host functions that find and end processes.
#include <windows.h>
#include <psapi.h>

#include <cwchar>
#include <string>

#include "platform/process_kill.h"
#include "platform/process_list.h"
#include "platform/unique_resource.h"
#include "script/host_conventions.h"
#include "script/host_functions.h"

namespace script {
namespace {

// Index of the last argument, or of an absent one when there are none.
int LastArgument(lua_State* L) { return lua_gettop(L) > 0 ? lua_gettop(L) : 1; }

// Argument 1 as a process id (a number or a numeric string) or as an image name.
DWORD ProcessFromArgument(lua_State* L, platform::ProcessToolHelp& tools) {
    if (lua_isnumber(L, 1)) return static_cast<DWORD>(ArgInteger(L, 1));
    return tools.FindProcessByName(ArgText(L, 1));
}

int PushKillResult(lua_State* L) {
    platform::ProcessToolHelp tools;
    DWORD pid = ProcessFromArgument(L, tools);
    return PushBoolean(L, pid == platform::kNoProcess || platform::KillProcessById(pid));
}

}  // namespace

int Lua_TaskKill(lua_State* L) {
    if (!lua_isnoneornil(L, 2)) {
        HWND window = FindWindowW(ArgText(L, 2).c_str(), nullptr);
        UINT message = WM_SYSCOMMAND;
        WPARAM wParam = SC_CLOSE;
        LPARAM lParam = 0;
        if (!lua_isnoneornil(L, 3)) {
            message = static_cast<UINT>(ArgInteger(L, 3));
            wParam = static_cast<WPARAM>(ArgInteger(L, 4));
            lParam = static_cast<LPARAM>(ArgInteger(L, 5));
        }
        // Without a window of that class the post goes nowhere: FindWindowW gave null.
        if (window) PostMessageW(window, message, wParam, lParam);
    }
    return PushKillResult(L);
}

int Lua_KillAllTaskByName(lua_State* L) { return PushKillResult(L); }

int Lua_GetProcessId(lua_State* L) {
    std::wstring name = ArgText(L, LastArgument(L));
    platform::ProcessToolHelp tools;
    int pushed = 0;
    tools.ForEachProcess([&](const PROCESSENTRY32W& entry) {
        if (_wcsicmp(entry.szExeFile, name.c_str()) != 0) return true;
        // Many matches outgrow the guaranteed LUA_MINSTACK slots; stop only when even a
        // grown stack has no room left.
        if (!lua_checkstack(L, 1)) return false;
        lua_pushnumber(L, static_cast<lua_Number>(entry.th32ProcessID));
        ++pushed;
        return true;
    });
    if (pushed > 0) return pushed;
    lua_pushnumber(L, -1);
    return 1;
}

int Lua_GetImagePathByPid(lua_State* L) {
    DWORD pid = static_cast<DWORD>(ArgInteger(L, LastArgument(L)));
    platform::ProcessToolHelp tools;
    platform::UniqueHandle process(OpenProcess(PROCESS_QUERY_INFORMATION, FALSE, pid));
    if (!process) return 0;
    wchar_t image[MAX_PATH] = {};
    if (!GetProcessImageFileNameW(process.get(), image, MAX_PATH)) return 0;
    std::wstring path = image;
    if (!tools.DevicePathToDosPath(path)) return 0;
    PushText(L, path);
    return 1;
}

}  // namespace script
