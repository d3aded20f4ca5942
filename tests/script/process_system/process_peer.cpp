// A peer program for the process, window, service and command-line tests:
//   process_peer [ARGS...]                      (any other first argument) writes "argc=N" and
//                                               "argv[i]=..." as debug lines from
//                                               Lua_GetCommandLineArgv, then exits 0; without
//                                               arguments it first creates "<own path>.ran"
//   process_peer window CLASS close|ignore      opens a top-level window of CLASS; "close"
//                                               exits on the first close request (11 for
//                                               SC_CLOSE, 12 for WM_CLOSE, 13 for any other
//                                               message posted to it); "ignore" never closes
//   process_peer exit CODE [MS [FILE]]          sleeps MS milliseconds, writes into FILE how it
//                                               was asked to show ("show=N", N from its start-up
//                                               information, -1 when none was given), exits CODE
//   process_peer service NAME MODE              runs as the service NAME (see peer_service.cpp)
//   process_peer self                           asks the process functions to end the peer
//                                               itself by image name and by id; exits 15 when
//                                               every answer said it was left alone
// Every mode ends on its own after a minute, so a failed test leaves nothing running.
#include <windows.h>

#include <cstdlib>
#include <string>

extern "C" {
#include <lauxlib.h>
}

#include "peer_service.h"
#include "platform/debug_output.h"
#include "platform/text.h"
#include "script/orv_script_engine.h"

namespace {

constexpr UINT kLifetimeMs = 60000;
constexpr UINT_PTR kLifetimeTimer = 1;
bool g_ignoreClose = false;

// Only the first request decides the exit code: WM_QUIT is retrieved only after every
// message posted before it, so later requests would otherwise overwrite it.
void QuitOnce(int code) {
    static bool quitting = false;
    if (quitting) return;
    quitting = true;
    PostQuitMessage(code);
}

LRESULT CALLBACK PeerWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_SYSCOMMAND:
            if ((wParam & 0xFFF0) != SC_CLOSE) break;
            if (!g_ignoreClose) QuitOnce(11);
            return 0;
        case WM_CLOSE:
            if (!g_ignoreClose) QuitOnce(12);
            return 0;
        case WM_TIMER:
            if (wParam == kLifetimeTimer) QuitOnce(3);
            return 0;
        case WM_APP:
            if (!g_ignoreClose) QuitOnce(13);
            return 0;
        default:
            break;
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

int RunWindow(const wchar_t* className, bool ignoreClose) {
    g_ignoreClose = ignoreClose;
    WNDCLASSW wc{};
    wc.lpfnWndProc = PeerWindowProc;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.lpszClassName = className;
    if (!RegisterClassW(&wc)) return 4;
    HWND window = CreateWindowExW(0, className, L"process peer", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 200,
                                  100, nullptr, nullptr, wc.hInstance, nullptr);
    if (!window) return 5;
    SetTimer(window, kLifetimeTimer, kLifetimeMs, nullptr);
    MSG msg;
    while (GetMessageW(&msg, nullptr, 0, 0) > 0) DispatchMessageW(&msg);
    DestroyWindow(window);
    return static_cast<int>(msg.wParam);
}

void Touch(const std::wstring& path) {
    HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    if (file != INVALID_HANDLE_VALUE) CloseHandle(file);
}

void WriteShowCommand(const std::wstring& path) {
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    GetStartupInfoW(&startup);
    int show = (startup.dwFlags & STARTF_USESHOWWINDOW) ? startup.wShowWindow : -1;
    std::string text = "show=" + std::to_string(show);
    HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE) return;
    DWORD written = 0;
    WriteFile(file, text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
    CloseHandle(file);
}

// Shows that the program ran even when it was started without its parameters.
void MarkRun() {
    wchar_t own[MAX_PATH];
    GetModuleFileNameW(nullptr, own, MAX_PATH);
    Touch(std::wstring(own) + L".ran");
}

int RunArgv() {
    lua_State* L = script::ORVScriptEngine::Instance().GetLuaState();
    const char chunk[] =
        "local t = Lua_GetCommandLineArgv()\n"
        "Lua_Logout('argc=' .. #t)\n"
        "for i, v in ipairs(t) do Lua_Logout('argv[' .. i .. ']=' .. v) end\n";
    return luaL_dostring(L, chunk) == LUA_OK ? 0 : 1;
}

// Each answer that leaves the caller running adds its bit; a self-kill exits with 0.
int RunSelf() {
    lua_State* L = script::ORVScriptEngine::Instance().GetLuaState();
    const char chunk[] =
        "local me = string.match(Lua_GetModuleFileName(), '[^\\\\]+$')\n"
        "local pid = GLibTab.kernel32:Get('GetCurrentProcessId', 'int')()\n"
        "local code = 0\n"
        "if Lua_KillAllTaskByName(me) == true then code = code + 1 end\n"
        "if Lua_TaskKill(me) == true then code = code + 2 end\n"
        "if Lua_TaskKill(pid) == false then code = code + 4 end\n"
        "if Lua_GetProcessId(me) == -1 then code = code + 8 end\n"
        "return code\n";
    if (luaL_dostring(L, chunk) != LUA_OK) return 100;
    return static_cast<int>(lua_tointegerx(L, -1, nullptr));
}

int RunExit(int argc, wchar_t** argv) {
    int code = argc > 2 ? _wtoi(argv[2]) : 0;
    DWORD sleepMs = argc > 3 ? static_cast<DWORD>(_wtoi(argv[3])) : 0;
    Sleep(sleepMs < kLifetimeMs ? sleepMs : kLifetimeMs);
    if (argc > 4) WriteShowCommand(argv[4]);
    return code;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    std::wstring mode = argc > 1 ? argv[1] : L"";
    if (mode == L"window" && argc > 3) return RunWindow(argv[2], std::wstring(argv[3]) == L"ignore");
    if (mode == L"exit") return RunExit(argc, argv);
    if (mode == L"service" && argc > 3) return peer::RunService(argv[2], argv[3]);
    if (mode == L"self") return RunSelf();
    if (argc == 1) MarkRun();
    return RunArgv();
}
