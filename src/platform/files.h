// File-system helpers every layer needs: whole reads and writes, the folder of a path and its
// trailing backslash, a missing parent folder, and a listing of one folder without its "." and ".." entries.
#pragma once

#include <windows.h>

#include <cstddef>
#include <string>
#include <vector>

#include "platform/unique_resource.h"

namespace platform {

// Largest piece handed to ReadFile or WriteFile at once.
constexpr DWORD kMaxIoPiece = 4 * 1024 * 1024;

// Writes all bytes in pieces of at most kMaxIoPiece; a failed or zero-byte write is a failure.
bool WriteAll(HANDLE file, const void* data, size_t size);

// The whole file at path in bytes; false when it cannot be opened or read to its end.
bool ReadWholeFile(const wchar_t* path, std::vector<char>& bytes);

// The folder of path as PathRemoveFileSpecW cuts it: "C:\a\b.txt" -> "C:\a", "C:\b.txt" -> "C:\",
// a bare name -> "".
std::wstring FolderOf(const std::wstring& path);

// path with one trailing backslash removed, as PathRemoveBackslashW removes it: "D:\dir\" ->
// "D:\dir"; a drive's root ("D:\") keeps its own.
std::wstring WithoutTrailingBackslash(const std::wstring& path);

// Creates the folder that holds path, with its parents, when path and that folder are missing.
void CreateParentFolder(const std::wstring& path);

bool IsDotEntry(const WIN32_FIND_DATAW& entry);

// Calls visit(entry) for every entry FindFirstFileW(pattern) lists but "." and "..". The
// search is closed when it returns; false when nothing could be listed.
template <typename Visit>
bool ForEachDirectoryEntry(const std::wstring& pattern, Visit visit) {
    WIN32_FIND_DATAW entry;
    UniqueFindHandle search(FindFirstFileW(pattern.c_str(), &entry));
    if (!search) return false;
    do {
        if (!IsDotEntry(entry)) visit(entry);
    } while (FindNextFileW(search.get(), &entry));
    return true;
}

}  // namespace platform
