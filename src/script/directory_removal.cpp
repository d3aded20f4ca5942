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
// without its last component.
std::wstring EntryFolder(const std::wstring& pattern) {
    wchar_t full[MAX_PATH] = {};
    if (!GetFullPathNameW(pattern.c_str(), MAX_PATH, full, nullptr)) return std::wstring();
    PathRemoveFileSpecW(full);
    return full;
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
    wchar_t pattern[MAX_PATH] = {};
    if (!PathCombineW(pattern, folderPath.c_str(), L"*.*")) return;
    const std::wstring folder = EntryFolder(pattern);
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
