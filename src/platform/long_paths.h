// Paths of any length. The platform's fixed-buffer queries are asked again with the size
// they report, and file-system calls get the extended-length form ("\\?\") where a path
// passes what the plain form accepts. Nothing here cuts a path: an answer is whole or empty.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

namespace platform {

// Longest path the extended-length form allows, in UTF-16 units.
constexpr DWORD kLongestPath = 32767;

// Asks query(buffer, size) until the answer fits; query returns the length written, or the
// size needed when the buffer is too small, or 0 on failure (the convention of
// GetFullPathNameW, GetLongPathNameW, GetCurrentDirectoryW, GetTempPathW). "" on failure.
template <typename Query>
std::wstring AskWhole(Query query) {
    DWORD size = MAX_PATH + 1;
    for (int attempt = 0; attempt < 3; ++attempt) {
        std::vector<wchar_t> buffer(size);
        DWORD length = query(buffer.data(), size);
        if (length == 0) return std::wstring();
        if (length < size) return std::wstring(buffer.data(), length);
        size = length + 1;
    }
    return std::wstring();
}

// path itself when the plain form takes it (shorter than the folder-creation limit, or
// relative, or already extended); otherwise "\\?\" + its full path ("\\?\UNC\..." for a
// network path).
std::wstring ExtendedLengthPath(const std::wstring& path);

// Creates folder and every missing folder above it, one level at a time. True when folder is
// a folder afterwards. A relative path is refused with ERROR_BAD_PATHNAME, as the shell's own
// folder creation refuses it: the current folder is shared by every thread. When a level
// cannot be made, the levels this call made are removed again, so a refusal leaves nothing.
// made, when given, receives the folders this call created, outermost first. security, when
// given, is the descriptor each folder this call creates is made with.
bool CreateFolderTree(const std::wstring& folder, std::vector<std::wstring>* made = nullptr,
                      PSECURITY_DESCRIPTOR security = nullptr);

// True when a file or folder exists at path, however long.
bool PathExistsAnyLength(const std::wstring& path);

// The file of a loaded module (nullptr: this program), the current folder, the temporary
// folder (with its trailing backslash): whole, or "" when the platform gives none.
std::wstring ModuleFileName(HMODULE module);
std::wstring CurrentFolder();
std::wstring TempFolder();

}  // namespace platform
