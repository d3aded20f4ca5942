#include "test_files.h"

#include <windows.h>

#include <vector>

#include "platform/text.h"
#include "platform/unique_resource.h"

namespace testsupport {

std::string ReadWholeFile(const std::wstring& path) {
    platform::UniqueHandle file(CreateFileW(path.c_str(), GENERIC_READ,
                                            FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                            nullptr, OPEN_EXISTING, 0, nullptr));
    std::string bytes;
    char buffer[4096];
    DWORD read = 0;
    // At the end of the file ReadFile succeeds with zero bytes, which ends the loop.
    while (file && ReadFile(file.get(), buffer, sizeof buffer, &read, nullptr) && read > 0)
        bytes.append(buffer, read);
    return bytes;
}

std::vector<std::wstring> PathsDeletedAtRestart() {
    std::vector<std::wstring> paths;
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, L"SYSTEM\\CurrentControlSet\\Control\\Session Manager", 0,
                      KEY_QUERY_VALUE, &key) != ERROR_SUCCESS)
        return paths;
    platform::UniqueHKey owner(key);
    std::vector<wchar_t> data(256 * 1024, L'\0');
    DWORD bytes = static_cast<DWORD>((data.size() - 2) * sizeof(wchar_t));
    if (RegQueryValueExW(key, L"PendingFileRenameOperations", nullptr, nullptr,
                         reinterpret_cast<BYTE*>(data.data()), &bytes) != ERROR_SUCCESS)
        return paths;
    // Pairs of source and target, each source prefixed with \??\; an empty target deletes.
    const std::wstring prefix = L"\\??\\";
    const wchar_t* end = data.data() + bytes / sizeof(wchar_t);
    for (const wchar_t* source = data.data(); source < end && *source;) {
        const wchar_t* target = source + wcslen(source) + 1;
        if (target >= end) break;
        std::wstring path = source;
        if (*target == L'\0') paths.push_back(path.rfind(prefix, 0) == 0 ? path.substr(prefix.size()) : path);
        source = target + wcslen(target) + 1;
    }
    return paths;
}

bool DeletedAtRestart(const std::wstring& path) {
    for (const std::wstring& pending : PathsDeletedAtRestart())
        if (_wcsicmp(pending.c_str(), path.c_str()) == 0) return true;
    return false;
}

std::vector<std::string> ReadLines(const std::wstring& path) {
    std::string text = ReadWholeFile(path);
    std::vector<std::string> lines;
    // "a\nb" and "a\nb\n" both give "a" and "b", because a final newline leaves start at
    // text.size(). A "\r" before the newline stays in the line.
    for (std::size_t start = 0, end; start < text.size(); start = end + 1) {
        end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        lines.push_back(text.substr(start, end - start));
    }
    return lines;
}

bool IsReparsePoint(const std::wstring& path) {
    DWORD attributes = GetFileAttributesW(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT);
}

namespace {

// The host path of a Windows path under Wine, through Wine's own kernel32 export.
std::string HostPathOf(const std::wstring& path) {
    using ToHost = char* (*)(const wchar_t*);
    auto toHost = reinterpret_cast<ToHost>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "wine_get_unix_file_name")));
    if (!toHost) return std::string();
    char* host = toHost(path.c_str());
    if (!host) return std::string();
    std::string result(host);
    HeapFree(GetProcessHeap(), 0, host);
    return result;
}

// Runs a host program through Wine's start of Linux programs; Wine gives no process to wait
// for, so done(), asked again for up to five seconds, tells when it has had its effect.
template <typename Done>
bool RunHostProgram(const std::wstring& program, std::wstring commandLine, Done done) {
    STARTUPINFOW startup = {};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process = {};
    if (!CreateProcessW(program.c_str(), &commandLine[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                        &process))
        return false;
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    for (int tries = 0; tries < 500 && !done(); ++tries) Sleep(10);
    return done();
}
}  // namespace

std::string HostPath(const std::wstring& path) { return HostPathOf(path); }

bool RunOnHost(const std::wstring& program, const std::wstring& arguments, const std::function<bool()>& done) {
    return RunHostProgram(L"Z:\\bin\\" + program, L"Z:\\bin\\" + program + L" " + arguments, done);
}

bool RemovePlantedLink(const std::wstring& link) {
    if (!IsReparsePoint(link)) return GetFileAttributesW(link.c_str()) == INVALID_FILE_ATTRIBUTES;
    std::string host = HostPath(link);
    // Windows removes a link itself; Wine's removal would reach through a host link.
    if (host.empty()) return (RemoveDirectoryW(link.c_str()) || DeleteFileW(link.c_str())) && !IsReparsePoint(link);
    return RunHostProgram(L"Z:\\bin\\rm", L"Z:\\bin\\rm \"" + platform::Utf8ToWide(host) + L"\"",
                          [&] { return GetFileAttributesW(link.c_str()) == INVALID_FILE_ATTRIBUTES; });
}

bool PlantLink(const std::wstring& link, const std::wstring& target, bool toFolder) {
    DWORD flags = (toFolder ? SYMBOLIC_LINK_FLAG_DIRECTORY : 0) | 0x2;  // allow unprivileged creation
    if (CreateSymbolicLinkW(link.c_str(), target.c_str(), flags) && IsReparsePoint(link)) return true;
    // Whatever a stub made in its place goes first.
    RemoveDirectoryW(link.c_str());
    DeleteFileW(link.c_str());
    size_t slash = link.rfind(L'\\');
    std::string folder = HostPath(link.substr(0, slash));
    std::string to = HostPath(target);
    if (folder.empty() || to.empty()) return false;
    std::string from = folder + "/" + platform::WideToUtf8(link.substr(slash + 1));
    std::wstring command = L"Z:\\bin\\ln -s \"" + platform::Utf8ToWide(to) + L"\" \"" + platform::Utf8ToWide(from) + L"\"";
    return RunHostProgram(L"Z:\\bin\\ln", command, [&] { return IsReparsePoint(link); });
}

}  // namespace testsupport
