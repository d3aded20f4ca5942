// Paths of any length.
#include "platform/long_paths.h"

#include <shlwapi.h>

#include <vector>

namespace platform {
namespace {

// CreateDirectoryW's plain form stops 12 units short of MAX_PATH (room for an 8.3 name).
constexpr size_t kPlainFormLimit = MAX_PATH - 12;

// rfind from position 0 can match only at the start, so the rest of the text is not searched.
bool StartsWith(const std::wstring& text, const wchar_t* prefix) { return text.rfind(prefix, 0) == 0; }

bool IsSeparator(wchar_t c) { return c == L'\\' || c == L'/'; }

std::wstring FullPath(const std::wstring& path) {
    return AskWhole([&](wchar_t* buffer, DWORD size) { return GetFullPathNameW(path.c_str(), size, buffer, nullptr); });
}

// Where the first folder below the root begins: after "C:\" or after "\\server\share\".
size_t RootLength(const std::wstring& full) {
    // For "\\srv\share\a" the separators are found at 5 and 11, giving 12. Without a folder after
    // the share, the whole length is returned: there is nothing to create.
    if (StartsWith(full, L"\\\\")) {
        size_t server = full.find(L'\\', 2);
        if (server == std::wstring::npos) return full.size();
        size_t share = full.find(L'\\', server + 1);
        return share == std::wstring::npos ? full.size() : share + 1;
    }
    // "C:\a" gives 3; 0 tells CreateFolderTree that no root was recognised.
    return full.size() >= 3 && full[1] == L':' ? 3 : 0;
}

bool IsFolder(const std::wstring& path) {
    DWORD attributes = GetFileAttributesW(ExtendedLengthPath(path).c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

}  // namespace

std::wstring ExtendedLengthPath(const std::wstring& path) {
    // Prefixed paths must pass unchanged, or they would get a second prefix. The limit is 260 - 12
    // = 248 units, so a path of 247 is still plain.
    if (path.size() < kPlainFormLimit || StartsWith(path, L"\\\\?\\") || StartsWith(path, L"\\\\.\\") ||
        PathIsRelativeW(path.c_str()))
        return path;
    // The extended form is taken literally: '/', "." and ".." must be resolved first.
    std::wstring full = FullPath(path);
    if (full.empty()) return path;
    // The two leading backslashes are replaced: "\\srv\share\a" becomes "\\?\UNC\srv\share\a".
    if (StartsWith(full, L"\\\\")) return L"\\\\?\\UNC\\" + full.substr(2);
    return L"\\\\?\\" + full;
}

bool CreateFolderTree(const std::wstring& folder, std::vector<std::wstring>* made, PSECURITY_DESCRIPTOR security) {
    if (made) made->clear();
    if (folder.empty() || PathIsRelativeW(folder.c_str())) {
        SetLastError(ERROR_BAD_PATHNAME);
        return false;
    }
    std::wstring full = FullPath(folder);
    while (full.size() > 3 && IsSeparator(full.back())) full.pop_back();
    size_t root = RootLength(full);
    if (full.empty() || root == 0 || root >= full.size()) return IsFolder(full);
    std::vector<std::wstring> created;
    SECURITY_ATTRIBUTES attributes = {sizeof attributes, security, FALSE};
    // Each level from the top: a folder that exists already is walked through.
    for (size_t end = full.find(L'\\', root); ; end = full.find(L'\\', end + 1)) {
        std::wstring level = full.substr(0, end);
        if (CreateDirectoryW(ExtendedLengthPath(level).c_str(), security ? &attributes : nullptr)) {
            created.push_back(level);
        } else if (GetLastError() != ERROR_ALREADY_EXISTS) {
            DWORD error = GetLastError();
            for (auto it = created.rbegin(); it != created.rend(); ++it)
                RemoveDirectoryW(ExtendedLengthPath(*it).c_str());
            SetLastError(error);
            return false;
        }
        if (end == std::wstring::npos) break;
    }
    if (made) *made = created;
    return IsFolder(full);
}

bool PathExistsAnyLength(const std::wstring& path) {
    if (path.size() < kPlainFormLimit) return PathFileExistsW(path.c_str()) != FALSE;
    return GetFileAttributesW(ExtendedLengthPath(path).c_str()) != INVALID_FILE_ATTRIBUTES;
}

std::wstring ModuleFileName(HMODULE module) {
    // GetModuleFileNameW cuts the name to the buffer and says so only through the length.
    for (DWORD size = MAX_PATH + 1; size <= kLongestPath + 1; size *= 2) {
        std::vector<wchar_t> buffer(size);
        DWORD length = GetModuleFileNameW(module, buffer.data(), size);
        if (length == 0) return std::wstring();
        // A cut name reports a length equal to size, so only a smaller one is complete; otherwise
        // the loop doubles the buffer, 261 to 522 and so on.
        if (length < size) return std::wstring(buffer.data(), length);
    }
    return std::wstring();
}

std::wstring CurrentFolder() {
    return AskWhole([](wchar_t* buffer, DWORD size) { return GetCurrentDirectoryW(size, buffer); });
}

std::wstring TempFolder() {
    return AskWhole([](wchar_t* buffer, DWORD size) { return GetTempPathW(size, buffer); });
}

}  // namespace platform
