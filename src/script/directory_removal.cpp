// Folder tree deletion for the file host functions.
#include "script/directory_removal.h"

#include <windows.h>

#include "platform/debug_output.h"
#include "platform/long_paths.h"
#include "platform/no_follow_delete.h"
#include "platform/no_follow_open.h"
#include "script/orv_script_engine.h"

namespace script {
namespace {

// Every folder is named in the debug output as it is entered; a link on the way to the tree,
// or inside it, is never followed (the platform's no-follow deletion).
void DeleteTree(const std::wstring& folderPath, const OnDeleteFailed* onFailed) {
    const wchar_t* name = onFailed ? L"ORVScriptEngine::DeleteDirectoriesEx" : L"ORVScriptEngine::DeleteDirectories";
    platform::TreeDeletionEvents events;
    events.enteringFolder = [name](const std::wstring& folder) { platform::DebugLine(L"%s %s", name, folder.c_str()); };
    // The process's current folder inside the tree would keep that folder in place.
    events.removingFolder = [](const std::wstring& folder) { LeaveDirectory(folder.c_str()); };
    if (onFailed && *onFailed) {
        events.fileNotDeleted = [onFailed](const std::wstring& file, DWORD error) { (*onFailed)(file, error); };
    }
    platform::DeleteTreeNoFollow(folderPath, events);
}

}  // namespace

void DeleteDirectories(const std::wstring& folderPath) { DeleteTree(folderPath, nullptr); }

void DeleteDirectoriesEx(const std::wstring& folderPath, const OnDeleteFailed& onDeleteFailed) {
    DeleteTree(folderPath, &onDeleteFailed);
}

uint32_t DeleteFileOrTree(const std::wstring& path) {
    DWORD attributes = GetFileAttributesW(platform::ExtendedLengthPath(path).c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) return GetLastError();
    if (!(attributes & FILE_ATTRIBUTE_DIRECTORY)) return platform::DeleteFileNoFollow(path, true);
    DWORD firstError = 0;
    platform::TreeDeletionEvents events;
    events.removingFolder = [](const std::wstring& folder) { LeaveDirectory(folder.c_str()); };
    events.fileNotDeleted = [&firstError](const std::wstring&, DWORD error) {
        if (firstError == 0) firstError = error;
    };
    if (!platform::DeleteTreeNoFollow(path, events)) return platform::kErrorLinkOnPath;
    if (!platform::PathExistsAnyLength(path)) return 0;
    return firstError != 0 ? firstError : ERROR_DIR_NOT_EMPTY;
}

}  // namespace script
