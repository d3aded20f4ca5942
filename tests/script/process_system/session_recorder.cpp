// Stands in for a program the user has open when the session ends:
//   session_recorder FILE
// opens a top-level window of class "H5SessionRecorder" and appends one line to FILE for
// each session-end message it receives ("WM_QUERYENDSESSION wParam lParam" in hex, then
// the same for WM_ENDSESSION), agreeing to the end. It exits after WM_ENDSESSION, or
// after a minute so that a failed test leaves nothing running.
#include <windows.h>

#include <cstdio>
#include <string>

namespace {

constexpr UINT kLifetimeMs = 60000;
const wchar_t* g_file = nullptr;

void Record(const char* message, WPARAM wParam, LPARAM lParam) {
    char line[96];
    int length = snprintf(line, sizeof line, "%s %llx %llx\r\n", message, static_cast<unsigned long long>(wParam),
                          static_cast<unsigned long long>(static_cast<ULONG_PTR>(lParam)));
    HANDLE file = CreateFileW(g_file, FILE_APPEND_DATA, FILE_SHARE_READ, nullptr, OPEN_ALWAYS, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE) return;
    DWORD written = 0;
    WriteFile(file, line, static_cast<DWORD>(length), &written, nullptr);
    CloseHandle(file);
}

LRESULT CALLBACK RecorderProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_QUERYENDSESSION:
            Record("WM_QUERYENDSESSION", wParam, lParam);
            return TRUE;
        case WM_ENDSESSION:
            Record("WM_ENDSESSION", wParam, lParam);
            PostQuitMessage(0);
            return 0;
        case WM_TIMER:
            PostQuitMessage(3);
            return 0;
        default:
            return DefWindowProcW(window, message, wParam, lParam);
    }
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    if (argc != 2) return 2;
    g_file = argv[1];
    WNDCLASSW wc{};
    wc.lpfnWndProc = RecorderProc;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.lpszClassName = L"H5SessionRecorder";
    if (!RegisterClassW(&wc)) return 4;
    HWND window = CreateWindowExW(0, wc.lpszClassName, L"session recorder", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0,
                                  200, 100, nullptr, nullptr, wc.hInstance, nullptr);
    if (!window) return 5;
    SetTimer(window, 1, kLifetimeMs, nullptr);
    MSG msg;
    while (GetMessageW(&msg, nullptr, 0, 0) > 0) DispatchMessageW(&msg);
    return static_cast<int>(msg.wParam);
}
