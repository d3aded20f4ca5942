// Starting programs through the desktop shell and taking the foreground.
#include "platform/shell_launch.h"

#include "platform/text.h"

namespace platform {

UINT LaunchViaExplorer(const std::wstring& file, const std::wstring& params) {
    // By its full path: WinExec looks for a bare "explorer.exe" in the installer's own
    // folder (usually Downloads) first.
    wchar_t windows[MAX_PATH] = {};
    UINT length = GetWindowsDirectoryW(windows, MAX_PATH);
    if (length == 0 || length >= MAX_PATH) return ERROR_PATH_NOT_FOUND;
    std::wstring line =
        L"\"" + std::wstring(windows) + L"\\explorer.exe\" \"" + file + L"\" \"" + params + L"\"";
    return WinExec(platform::WideToAnsi(line).c_str(), SW_SHOWNORMAL);
}

void BringWindowToFront(HWND window) {
    DWORD foregroundThread = GetWindowThreadProcessId(GetForegroundWindow(), nullptr);
    DWORD me = GetCurrentThreadId();
    // Sharing the foreground thread's input state lets SetForegroundWindow succeed even
    // though another process owns the foreground.
    AttachThreadInput(me, foregroundThread, TRUE);
    ShowWindow(window, SW_SHOWNORMAL);
    SetWindowPos(window, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
    SetWindowPos(window, HWND_NOTOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
    SetForegroundWindow(window);
    AttachThreadInput(me, foregroundThread, FALSE);
}

}  // namespace platform
