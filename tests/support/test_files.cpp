/*
 * Reads files whole or by lines, and looks a path up in the registry list of renames due at
 * restart. ReadLines builds on ReadWholeFile, so a file that cannot be opened gives an empty
 * string and no lines.
 */
#include "test_files.h"

#include <windows.h>

#include <vector>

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

bool DeletedAtRestart(const std::wstring& path) {
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, L"SYSTEM\\CurrentControlSet\\Control\\Session Manager", 0,
                      KEY_QUERY_VALUE, &key) != ERROR_SUCCESS)
        return false;
    platform::UniqueHKey owner(key);
    std::vector<wchar_t> data(256 * 1024, L'\0');
    // The last two characters are withheld from the query and stay zero, so wcslen stops inside
    // the buffer even if the stored value lacks its terminators. A value too big for the rest
    // fails the query and gives false.
    DWORD bytes = static_cast<DWORD>((data.size() - 2) * sizeof(wchar_t));
    if (RegQueryValueExW(key, L"PendingFileRenameOperations", nullptr, nullptr,
                         reinterpret_cast<BYTE*>(data.data()), &bytes) != ERROR_SUCCESS)
        return false;
    // Pairs of source and target, each source prefixed with \??\; an empty target deletes.
    const std::wstring wanted = L"\\??\\" + path;
    const wchar_t* end = data.data() + bytes / sizeof(wchar_t);
    // Each turn steps over one pair. For a deletion the target is empty, so target points at a
    // zero and the next source starts one character later.
    for (const wchar_t* source = data.data(); source < end && *source;) {
        const wchar_t* target = source + wcslen(source) + 1;
        if (target >= end) break;
        if (_wcsicmp(source, wanted.c_str()) == 0 && *target == L'\0') return true;
        source = target + wcslen(target) + 1;
    }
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

}  // namespace testsupport
