// A peer program for the process, window, service and command-line tests:
//   process_peer [ARGS...]                      (any other first argument) writes "argc=N" and
//                                               "argv[i]=..." as debug lines from
//                                               Lua_GetCommandLineArgv, then exits 0; without
//                                               arguments it first creates "<own path>.ran"
//   process_peer window CLASS close|ignore      opens a top-level window of CLASS; "close"
//                                               exits on the first close request (11 for
//                                               SC_CLOSE, 12 for WM_CLOSE, 13 for any other
//                                               message posted to it); "ignore" never closes
//   process_peer exit CODE [MS [FILE]]          sleeps MS milliseconds, touches FILE, exits CODE
//   process_peer service NAME MODE              runs as the service NAME (see peer_service.cpp)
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

int RunExit(int argc, wchar_t** argv) {
    int code = argc > 2 ? _wtoi(argv[2]) : 0;
    DWORD sleepMs = argc > 3 ? static_cast<DWORD>(_wtoi(argv[3])) : 0;
    Sleep(sleepMs < kLifetimeMs ? sleepMs : kLifetimeMs);
    if (argc > 4) Touch(argv[4]);
    return code;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    std::wstring mode = argc > 1 ? argv[1] : L"";
    if (mode == L"window" && argc > 3) return RunWindow(argv[2], std::wstring(argv[3]) == L"ignore");
    if (mode == L"exit") return RunExit(argc, argv);
    if (mode == L"service" && argc > 3) return peer::RunService(argv[2], argv[3]);
    if (argc == 1) MarkRun();
    return RunArgv();
}
