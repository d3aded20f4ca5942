// Host functions that query the environment and the system, talk to the user and the log,
// and post one HTTP request.
#include <windows.h>
#include <shellapi.h>
#include <shlobj.h>
#include <shlwapi.h>

#include <string>
#include <vector>

extern "C" {
#include <lauxlib.h>
}

#include "platform/debug_output.h"
#include "platform/http_client.h"
#include "platform/kt_base_log.h"
#include "platform/long_paths.h"
#include "platform/run_policy.h"
#include "platform/text.h"
#include "platform/unique_resource.h"
#include "script/host_conventions.h"
#include "script/host_functions.h"

namespace script {
namespace {

// The bytes of a string or number argument up to its first zero byte; "" for anything else.
std::string ArgRawBytes(lua_State* L, int index) {
    int type = lua_type(L, index);
    if (type != LUA_TSTRING && type != LUA_TNUMBER) return std::string();
    return std::string(lua_tolstring(L, index, nullptr));
}

// Fixed drives ("C:", "D:", ...) in letter order.
std::vector<std::wstring> FixedDrives() {
    std::vector<std::wstring> drives;
    DWORD mask = GetLogicalDrives();
    for (int i = 0; i <= 30; ++i) {
        if (!(mask & (1u << i))) continue;
        wchar_t name[8];
        swprintf(name, 8, L"%c%s", L'A' + i, L":");
        if (GetDriveTypeW(name) == DRIVE_FIXED) drives.push_back(name);
    }
    return drives;
}

}  // namespace

int Lua_GetOSVersion(lua_State* L) {
    // No compatibility manifest: Windows 8 and later report 6 like Vista and 7.
    lua_pushnumber(L, static_cast<lua_Number>(GetVersion() & 0xFF));
    return 1;
}

int Lua_IsWow64(lua_State* L) {
    using IsWow64ProcessFn = BOOL(WINAPI*)(HANDLE, PBOOL);
    // Looked up at run time: systems before XP SP2 do not export it.
    FARPROC proc = GetProcAddress(GetModuleHandleW(L"kernel32"), "IsWow64Process");
    BOOL wow64 = FALSE;
    if (proc) {
        auto isWow64 = reinterpret_cast<IsWow64ProcessFn>(reinterpret_cast<void*>(proc));
        isWow64(GetCurrentProcess(), &wow64);
    }
    return PushBoolean(L, wow64 != FALSE);
}

int Lua_GetModuleFileName(lua_State* L) {
    // A module that is not loaded gives no handle, which names the installer itself.
    HMODULE module = lua_gettop(L) >= 1 ? GetModuleHandleW(ArgText(L, 1).c_str()) : nullptr;
    PushText(L, platform::ModuleFileName(module));
    return 1;
}

int Lua_GetCommandLineArgv(lua_State* L) {
    int count = 0;
    platform::UniqueLocal argv(CommandLineToArgvW(GetCommandLineW(), &count));
    if (!argv || count < 1) return 0;
    wchar_t** args = static_cast<wchar_t**>(argv.get());
    lua_createtable(L, count, 0);
    for (int i = 0; i < count; ++i) {
        PushText(L, args[i]);
        lua_rawseti(L, -2, i + 1);
    }
    return 1;
}

int Lua_ExpandEnv(lua_State* L) {
    PushText(L, ExpandEveryVariable(ArgText(L, lua_gettop(L) > 0 ? lua_gettop(L) : 1)));
    return 1;
}

int Lua_GetDriverInstallPath(lua_State* L) {
    std::vector<std::wstring> drives = FixedDrives();
    // From the system, not the environment: any program of the user can set ProgramFiles
    // for the user (HKCU\Environment).
    wchar_t programFiles[MAX_PATH] = {};
    if (!SHGetSpecialFolderPathW(nullptr, programFiles, CSIDL_PROGRAM_FILES, FALSE)) return 0;
    std::wstring answer = std::wstring(programFiles) + L"\\";
    // The first fixed drive is normally the system drive, which the expansion already names.
    for (size_t i = 1; i < drives.size() && answer.size() >= 2; ++i) {
        std::wstring candidate = drives[i] + answer.substr(2);
        if (PathFileExistsW(candidate.c_str())) {
            answer = candidate;
            break;
        }
    }
    PushText(L, answer);
    return 1;
}

int Lua_MsgBox(lua_State* L) {
    int count = lua_gettop(L);
    std::wstring text, caption;
    UINT type = MB_OK;
    if (count >= 1 && count <= 3) text = ArgText(L, 1);
    if (count >= 2 && count <= 3) caption = ArgText(L, 2);
    if (count == 3) type = static_cast<UINT>(ArgInteger(L, 3));
    lua_pushnumber(L, platform::AskUser(text.c_str(), caption.c_str(), type));
    return 1;
}

int Lua_Logout(lua_State* L) {
    std::wstring text = ArgText(L, 1);
    platform::DebugLine(L"%s", text.c_str());
    KT_LOG("log:{}", platform::WideToAnsi(text));
    return 0;
}

int Lua_HttpPost(lua_State* L) {
    std::string url = ArgRawBytes(L, 1);
    std::string body = ArgRawBytes(L, 2);
    if (url.empty()) {
        return PushBoolean(L, false);
    }
    if (platform::IsNoNetwork()) {
        platform::DebugLine(L"Post Url refused: no-network run");
        KT_LOG("no-network run: no post to {}", url);
        return PushBoolean(L, false);
    }
    // Certificates of HTTPS peers are checked (the client's default); only the transfer
    // result counts, so an error page from the server is still a completed post.
    platform::CHttpClient client;
    std::string response;
    int code = client.Post(url.c_str(), body.c_str(), &response);
    platform::DebugLine(L"Post Url code: %d", code);
    return PushBoolean(L, code == 0);
}

}  // namespace script
