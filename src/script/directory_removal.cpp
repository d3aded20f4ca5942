// Folder tree deletion for the file host functions.
#include "script/directory_removal.h"

#include <windows.h>
#include <shlwapi.h>

#include "platform/debug_output.h"
#include "platform/files.h"
#include "platform/unique_resource.h"
#include "script/orv_script_engine.h"

namespace script {
namespace {

bool IsLink(DWORD attributes) {
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT);
}

// The absolute folder that entries found with pattern live in: the pattern's full path
// without its last component, however long; empty when it cannot be had.
std::wstring EntryFolder(const std::wstring& pattern) {
    DWORD needed = GetFullPathNameW(pattern.c_str(), 0, nullptr, nullptr);
    if (needed == 0) return std::wstring();
    std::wstring full(needed, L'\0');
    DWORD written = GetFullPathNameW(pattern.c_str(), needed, full.data(), nullptr);
    if (written == 0 || written >= needed) return std::wstring();
    full.resize(written);
    size_t slash = full.find_last_of(L'\\');
    return slash == std::wstring::npos ? std::wstring() : full.substr(0, slash);
}

void DeleteOneFile(const std::wstring& path, DWORD attributes, const OnDeleteFailed* onFailed) {
    if (attributes & FILE_ATTRIBUTE_READONLY) SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_NORMAL);
    if (DeleteFileW(path.c_str())) return;
    DWORD error = GetLastError();
    if (onFailed && *onFailed) (*onFailed)(path, error);
}

void RemoveFolder(const std::wstring& folderPath) {
    LeaveDirectory(folderPath.c_str());
    RemoveDirectoryW(folderPath.c_str());
}

void DeleteTree(const std::wstring& folderPath, const OnDeleteFailed* onFailed) {
    platform::DebugLine(L"%s %s",
                        onFailed ? L"ORVScriptEngine::DeleteDirectoriesEx" : L"ORVScriptEngine::DeleteDirectories",
                        folderPath.c_str());
    // Following a link would delete whatever it points to, outside the tree being removed.
    if (IsLink(GetFileAttributesW(folderPath.c_str()))) {
        RemoveFolder(folderPath);
        return;
    }
    const bool endsInSeparator = !folderPath.empty() && (folderPath.back() == L'\\' || folderPath.back() == L'/');
    const std::wstring pattern = folderPath + (endsInSeparator ? L"*.*" : L"\\*.*");
    // Every entry is named from this folder: without it in full, an entry's name alone would
    // be taken from the current drive's root, outside the tree.
    const std::wstring folder = EntryFolder(pattern);
    if (folder.empty()) return;
    bool listed = platform::ForEachDirectoryEntry(pattern, [&](const WIN32_FIND_DATAW& entry) {
        std::wstring path = folder + L"\\" + entry.cFileName;
        if (entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
            DeleteTree(path, onFailed);
        } else {
            DeleteOneFile(path, entry.dwFileAttributes, onFailed);
        }
    });
    if (listed) RemoveFolder(folderPath);
}

}  // namespace

void DeleteDirectories(const std::wstring& folderPath) { DeleteTree(folderPath, nullptr); }

void DeleteDirectoriesEx(const std::wstring& folderPath, const OnDeleteFailed& onDeleteFailed) {
    DeleteTree(folderPath, &onDeleteFailed);
}

}  // namespace script
