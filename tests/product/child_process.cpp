// Process start, exit wait and window search for the product program tests.
#include "child_process.h"

#include "wait_until.h"

namespace producttest {

namespace {

struct Search {
    DWORD pid;
    const wchar_t* className;
    HWND found;
};

// Returning TRUE goes on to the next window and FALSE ends the enumeration, so the first match is
// kept.
BOOL CALLBACK MatchWindow(HWND window, LPARAM param) {
    auto* search = reinterpret_cast<Search*>(param);
    DWORD pid = 0;
    GetWindowThreadProcessId(window, &pid);
    wchar_t className[256] = {};
    GetClassNameW(window, className, 256);
    // Both must match, because another process may have a window of the same class.
    if (pid != search->pid || wcscmp(className, search->className) != 0) return TRUE;
    search->found = window;
    return FALSE;
}

}  // namespace

Child Start(const std::wstring& program, const std::wstring& arguments) {
    // The quotes keep a program path with spaces together as one argument.
    std::wstring commandLine = L"\"" + program + L"\"" + (arguments.empty() ? L"" : L" " + arguments);
    STARTUPINFOW si{};
    si.cb = sizeof si;
    PROCESS_INFORMATION pi{};
    Child child;
    // CreateProcessW may write into the command line, so it gets the string's own mutable buffer.
    if (!CreateProcessW(nullptr, commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi))
        return child;
    CloseHandle(pi.hThread);
    child.process.reset(pi.hProcess);
    child.pid = pi.dwProcessId;
    return child;
}

DWORD WaitForExit(const Child& child, DWORD timeoutMs) {
    // A child that never started also gives STILL_ACTIVE, at once, the same value as a time-out.
    if (!child.process || WaitForSingleObject(child.process.get(), timeoutMs) != WAIT_OBJECT_0) return STILL_ACTIVE;
    DWORD code = STILL_ACTIVE;
    GetExitCodeProcess(child.process.get(), &code);
    return code;
}

DWORD Run(const std::wstring& program, const std::wstring& arguments) {
    Child child = Start(program, arguments);
    DWORD code = WaitForExit(child, 30000);
    // Ends the program that overran its 30 seconds, while the returned code still tells the caller
    // of the time-out.
    if (code == STILL_ACTIVE && child.process) TerminateProcess(child.process.get(), 1);
    return code;
}

HWND FindWindowOf(const Child& child, const wchar_t* className, DWORD timeoutMs) {
    Search search{child.pid, className, nullptr};
    // A process that has ended shows nothing more.
    testsupport::WaitUntil([&] {
        EnumWindows(MatchWindow, reinterpret_cast<LPARAM>(&search));
        // The zero time-out only polls. Without a valid process handle the wait fails, which also
        // ends the search.
        return search.found || WaitForSingleObject(child.process.get(), 0) != WAIT_TIMEOUT;
    }, timeoutMs);
    return search.found;
}

std::wstring WindowText(HWND window) {
    wchar_t text[512] = {};
    GetWindowTextW(window, text, 512);
    return text;
}

}  // namespace producttest
