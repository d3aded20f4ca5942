// Stands in for netsh.exe in install tests (Wine's own netsh does nothing with firewall
// rules): appends the parameters it was started with, as one UTF-8 line, to the file
// "netsh.calls" beside itself; run from the system folder with H5_SYSTEM_NETSH_CALLS set,
// to the file that names instead (the test's own folder, not the shared system folder).
#include <windows.h>

#include <string>

namespace {

// The command line after the program's own name (quoted or not) and the blanks after it.
std::wstring Parameters(const wchar_t* commandLine) {
    const wchar_t* p = commandLine;
    if (*p == L'"') {
        ++p;
        while (*p && *p != L'"') ++p;
        if (*p) ++p;
    } else {
        while (*p && *p != L' ' && *p != L'\t') ++p;
    }
    while (*p == L' ' || *p == L'\t') ++p;
    return p;
}

}  // namespace

int wmain() {
    wchar_t path[MAX_PATH] = {};
    DWORD length = GetModuleFileNameW(nullptr, path, MAX_PATH);
    if (length == 0 || length >= MAX_PATH) return 1;
    std::wstring journal(path);
    std::wstring folder = journal.substr(0, journal.find_last_of(L'\\'));
    journal = folder + L"\\netsh.calls";
    wchar_t system[MAX_PATH] = {}, named[MAX_PATH] = {};
    GetSystemDirectoryW(system, MAX_PATH);
    DWORD namedLength = GetEnvironmentVariableW(L"H5_SYSTEM_NETSH_CALLS", named, MAX_PATH);
    if (_wcsicmp(folder.c_str(), system) == 0 && namedLength > 0 && namedLength < MAX_PATH) journal = named;

    std::wstring line = Parameters(GetCommandLineW()) + L"\n";
    int bytes = WideCharToMultiByte(CP_UTF8, 0, line.c_str(), static_cast<int>(line.size()), nullptr, 0, nullptr, nullptr);
    std::string utf8(static_cast<size_t>(bytes), '\0');
    WideCharToMultiByte(CP_UTF8, 0, line.c_str(), static_cast<int>(line.size()), utf8.data(), bytes, nullptr, nullptr);

    HANDLE file = CreateFileW(journal.c_str(), FILE_APPEND_DATA, FILE_SHARE_READ, nullptr, OPEN_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return 1;
    DWORD written = 0;
    BOOL ok = WriteFile(file, utf8.data(), static_cast<DWORD>(utf8.size()), &written, nullptr);
    CloseHandle(file);
    return ok ? 0 : 1;
}
