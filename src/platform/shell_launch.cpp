// Starting programs by their full path or through the desktop shell, and taking the foreground.
#include "platform/shell_launch.h"

#include <utility>

#include "platform/unique_resource.h"

namespace platform {

bool StartProgram(const std::wstring& program, std::wstring commandLine, WORD show, UniqueHandle* process) {
    STARTUPINFOW startup = {};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESHOWWINDOW;
    startup.wShowWindow = show;
    PROCESS_INFORMATION started = {};
    if (!CreateProcessW(program.c_str(), commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                        &started))
        return false;
    UniqueHandle thread(started.hThread), handle(started.hProcess);
    if (process) *process = std::move(handle);
    return true;
}

UINT LaunchViaExplorer(const std::wstring& file, const std::wstring& params) {
    // By its full path: a bare "explorer.exe" is looked for in the installer's own folder
    // (usually Downloads) first.
    wchar_t windows[MAX_PATH] = {};
    UINT length = GetWindowsDirectoryW(windows, MAX_PATH);
    if (length == 0 || length >= MAX_PATH) return ERROR_PATH_NOT_FOUND;
    const std::wstring program = std::wstring(windows) + L"\\explorer.exe";
    std::wstring line = L"\"" + program + L"\" \"" + file + L"\" \"" + params + L"\"";
    // Started with the wide command line: through the ANSI code page a file named outside it
    // (a Korean folder on a Chinese system) would reach the shell as question marks.
    if (!StartProgram(program, line, SW_SHOWNORMAL)) {
        // WinExec's answers: the Win32 error when it is one of its own (all below 32), else 0.
        DWORD error = GetLastError();
        return error < 32 ? error : 0;
    }
    return kExplorerStarted;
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
