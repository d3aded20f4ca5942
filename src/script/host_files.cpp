// Host functions for files and folders: shell copy and move, delete, rename, tree deletion,
// deletion at the next restart, existence tests and temporary names. Deletions never follow a
// link (a junction a user put at a folder of the product must not take them elsewhere); a
// rename or a deletion at the restart whose way passes a link is refused.
#include "script/host_functions.h"

#include <windows.h>
#include <shellapi.h>
#include <shlobj.h>
#include <shlwapi.h>

#include <optional>
#include <string>
#include <vector>

#include "platform/debug_output.h"
#include "platform/run_outcome.h"
#include "platform/exit_codes.h"
#include "platform/run_policy.h"
#include "platform/files.h"
#include "platform/long_paths.h"
#include "platform/no_follow_delete.h"
#include "platform/no_follow_open.h"
#include "script/directory_removal.h"
#include "script/host_conventions.h"
#include "script/install_journal.h"
#include "script/machine_wide_steps.h"
#include "script/made_folders.h"
#include "script/orv_script_engine.h"
#include "script/restart_deletions.h"

namespace script {
namespace {

// Never FOF_ALLOWUNDO: deleted files must not go to the recycle bin.
constexpr FILEOP_FLAGS kCopyFlags = FOF_SILENT | FOF_NOCONFIRMATION | FOF_NOCONFIRMMKDIR;  // 0x0214
constexpr FILEOP_FLAGS kMoveFlags = kCopyFlags | FOF_NOERRORUI;                           // 0x0614

// One SHFileOperationW on one path; the shell wants each list ended by two zero units.
int ShellFileOperation(UINT operation, const std::wstring& from, const std::wstring* to, FILEOP_FLAGS flags) {
    std::wstring fromList = from + L'\0';
    std::wstring toList = to ? *to + L'\0' : std::wstring();
    SHFILEOPSTRUCTW op = {};
    op.wFunc = operation;
    op.pFrom = fromList.c_str();
    op.pTo = to ? toList.c_str() : nullptr;
    op.fFlags = flags;
    return SHFileOperationW(&op);
}

// Inside the install's transaction: what the copy or move will overwrite is set aside first,
// and a move is recorded so that a rollback moves the file back.
void JournalTransfer(UINT operation, const std::wstring& source, const std::wstring& destination) {
    InstallJournal* journal = ActiveJournal();
    if (!journal) return;
    std::wstring target = destination;
    if (PathIsDirectoryW(destination.c_str())) target += std::wstring(L"\\") + PathFindFileNameW(source.c_str());
    JournalBeforeWrite(target);
    if (operation == FO_MOVE) journal->WillMove(source, target);
}

// Copy and move: same checks, same messages but for the verb.
int TransferFile(lua_State* L, const wchar_t* function, UINT operation, FILEOP_FLAGS flags,
                 const wchar_t* verb) {
    std::wstring source = ExpandPath(ArgText(L, 1));
    if (!PathExists(source)) {
        ReportNotExists(function, source);
        return PushBoolean(L, false);
    }
    std::wstring destination = ExpandPath(ArgText(L, 2));
    // A destination that does not exist names the new item; Wine's move refuses to create
    // its folder, so it is made first (Windows would create it under FOF_NOCONFIRMMKDIR anyway).
    if (operation == FO_MOVE) platform::CreateParentFolder(destination);
    JournalTransfer(operation, source, destination);
    int result = ShellFileOperation(operation, source, &destination, flags);
    // Some shells answer 0 for a move they could not do (a source held open without
    // sharing stays where it was); a move is done only when the source is gone.
    bool moved = operation != FO_MOVE || !PathExists(source);
    if (result == 0 && moved) {
        platform::DebugLine(L"%s %s to %s !", verb, source.c_str(), destination.c_str());
        return PushBoolean(L, true);
    }
    platform::DebugLine(L"%s %s to %s failed!", verb, source.c_str(), destination.c_str());
    platform::DebugLine(L"SHFileOperation error code : %#x\r\n", result);
    return PushBoolean(L, false);
}

// A name beside folder\name that nothing has yet: "name (2).ext", "name (3).ext"... The
// platform's call keeps to MAX_PATH (Wine answers nothing past it, Windows fails), so a longer
// folder gets the same form made here.
std::wstring UniqueNameBeside(const std::wstring& folder, const std::wstring& name) {
    constexpr size_t kNumberRoom = 16;  // " (nnnn)" and the separator
    if (folder.size() + name.size() + kNumberRoom < MAX_PATH) {
        wchar_t unique[MAX_PATH + 1] = {};
        PathYetAnotherMakeUniqueName(unique, folder.c_str(), nullptr, name.c_str());
        return unique;
    }
    const wchar_t* extension = PathFindExtensionW(name.c_str());
    const std::wstring stem = name.substr(0, name.size() - wcslen(extension));
    for (int number = 2; number < 10000; ++number) {
        std::wstring candidate = folder + L"\\" + stem + L" (" + std::to_wstring(number) + L")" + extension;
        if (!platform::PathExistsAnyLength(candidate)) return candidate;
    }
    return std::wstring();
}

int AskAboutFailedDeletion(const std::wstring& path) {
    wchar_t text[1024];
    _snwprintf(text, _countof(text) - 1,
               L"无法删除\"%s\"，可能是被占用，请关闭占用程序后点击重试或者点击忽略在卸载完成之后手动删除！",
               path.c_str());
    text[_countof(text) - 1] = L'\0';
    // Unattended, the answer is Ignore, the way the box itself recommends: the run completes
    // and the leftover is named in the log. Abort would end the install half done.
    return platform::AskUser(text, L"提示", MB_ICONQUESTION | MB_ABORTRETRYIGNORE, IDIGNORE);
}

}  // namespace

int Lua_CreateDirectory(lua_State* L) {
    std::wstring path = ExpandPath(ArgText(L, 1));
    if (PathExists(path)) return PushBoolean(L, true);
    if (InstallJournal* journal = ActiveJournal()) journal->WillCreateFolder(path);
    // Not the shell's folder creation: it cuts a path at MAX_PATH and makes the wrong folder.
    platform::CreateFolderTree(path);
    if (PathExists(path)) {
        platform::DebugLine(L"Create Directory %s!\r\n", path.c_str());
        return PushBoolean(L, true);
    }
    ReportNotExists(L"Lua_CreateDirectory", path);
    return PushBoolean(L, false);
}

int Lua_CopyFile(lua_State* L) { return TransferFile(L, L"Lua_CopyFile", FO_COPY, kCopyFlags, L"Copy"); }

int Lua_MoveFile(lua_State* L) { return TransferFile(L, L"Lua_MoveFile", FO_MOVE, kMoveFlags, L"Move"); }

int Lua_RenameFile(lua_State* L) {
    std::wstring oldPath = ExpandPath(ArgText(L, 1));
    if (!PathExists(oldPath)) {
        ReportNotExists(L"Lua_RenameFile", oldPath);
        return PushBoolean(L, false);
    }
    std::wstring newPath = ExpandPath(ArgText(L, 2));
    // Through a link either name would move or replace a file elsewhere.
    DWORD linkError = 0;
    bool throughLink = platform::PathMeetsLink(oldPath, linkError) || platform::PathMeetsLink(newPath, linkError);
    if (!throughLink) JournalTransfer(FO_MOVE, oldPath, newPath);
    if (!throughLink && MoveFileExW(oldPath.c_str(), newPath.c_str(), MOVEFILE_REPLACE_EXISTING)) {
        platform::DebugLine(L"MoveFile %s to %s !", oldPath.c_str(), newPath.c_str());
        return PushBoolean(L, true);
    }
    platform::DebugLine(L"MoveFile %s to %s failed!", oldPath.c_str(), newPath.c_str());
    return PushBoolean(L, false);
}

// The only host function that asks the user: Retry tries again, Ignore counts as done,
// Abort ends the process at once.
int Lua_DeleteFile(lua_State* L) {
    for (;;) {
        std::wstring path = ExpandPath(ArgText(L, 1));
        if (!PathExists(path)) return PushBoolean(L, true);
        if (JournalSetsAside(path)) return PushBoolean(L, true);  // deleted when the install commits
        // What the shell's delete does, without its following of links.
        uint32_t result = DeleteFileOrTree(path);
        if (result == 0) return PushBoolean(L, true);
        int answer = AskAboutFailedDeletion(path);
        if (answer == IDRETRY) continue;
        if (answer == IDABORT) {
            RemoveMadeFolders();
            ExitProcess(platform::kExitAbortedByUser);
        }
        platform::DebugLine(L"Delete %s failed!\r\n", path.c_str());
        platform::DebugLine(L"SHFileOperation error code : %#x\r\n", result);
        return PushBoolean(L, answer == IDIGNORE);
    }
}

int Lua_DeleteFileEx(lua_State* L) {
    std::wstring path = ExpandPath(ArgText(L, 1));
    if (!PathExists(path)) return PushBoolean(L, true);
    if (JournalSetsAside(path)) return PushBoolean(L, true);  // deleted when the install commits
    return PushBoolean(L, DeleteFileOrTree(path) == 0 || DeletionTakenOver(path));
}

int Lua_DelFileRecursive(lua_State* L) {
    platform::DebugLine(L"Lua_DelFileRecursive");
    std::wstring path = ExpandPath(ArgText(L, 1));
    if (!PathExists(path)) return PushBoolean(L, true);
    if (JournalSetsAside(path)) return 0;  // deleted when the install commits
    if (PathIsDirectoryW(path.c_str())) {
        platform::DebugLine(L"PathIsDirectoryW");
        DeleteDirectories(path);
    } else {
        platform::DebugLine(L"Path is file!");
        platform::DeleteFileNoFollow(path, false);
    }
    return 0;
}

int Lua_DelFileRecursiveEx(lua_State* L) {
    platform::DebugLine(L"Lua_DelFileRecursiveEx");
    std::optional<ScriptCallback> callback;
    if (lua_gettop(L) > 0 && lua_type(L, -1) == LUA_TFUNCTION) callback.emplace(L);
    OnDeleteFailed onFailed;
    if (callback) {
        onFailed = [&callback](const std::wstring& file, uint32_t error) {
            return callback->CallWithPathAndNumber(file.c_str(), error);
        };
    }
    std::wstring path = ExpandPath(ArgText(L, 1));
    if (!PathExists(path)) return PushBoolean(L, true);
    if (JournalSetsAside(path)) return 0;  // deleted when the install commits
    if (PathIsDirectoryW(path.c_str())) {
        platform::DebugLine(L"PathIsDirectoryW");
        DeleteDirectoriesEx(path, onFailed);
    } else {
        platform::DebugLine(L"Path is file!");
        DWORD error = platform::DeleteFileNoFollow(path, false);
        if (error != 0 && onFailed) onFailed(path, error);
    }
    return 0;
}

int Lua_DeleteFileAfterReboot(lua_State* L) {
    platform::DebugLine(L"Lua_DeleteFileAfterReboot");
    std::wstring path = ExpandPath(ArgText(L, 1));
    if (!PathExists(path)) return PushBoolean(L, true);
    EndIfPerUser(L"Lua_DeleteFileAfterReboot",
                 L"mark " + path + L" for deletion at the next restart (that list is the machine's)");
    // Done later by path, and so by whatever the path names then: a way that already passes a
    // link is refused.
    DWORD linkError = 0;
    if (platform::PathMeetsLink(path, linkError)) {
        platform::DebugLine(L"not marked for deletion at the restart: a link on the way to %s", path.c_str());
        return PushBoolean(L, false);
    }
    if (DeletionTakenOver(path)) {
        platform::DebugLine(L"not marked for the restart, the program deletes it itself: %s", path.c_str());
        return PushBoolean(L, true);
    }
    if (InstallJournal* journal = ActiveJournal()) journal->WillDeleteAtRestart(path);
    const bool scheduled = MoveFileExW(path.c_str(), nullptr, MOVEFILE_DELAY_UNTIL_REBOOT) != FALSE;
    if (scheduled) platform::NoteRestartRequired();  // the run ends with "restart required"
    return PushBoolean(L, scheduled);
}

// An empty folder (or a folder link, as a link) goes; one that holds anything stays.
int Lua_RemoveEmptyDirectory(lua_State* L) {
    std::wstring path = ExpandPath(ArgText(L, 1));
    if (!PathExists(path)) return PushBoolean(L, true);
    LeaveDirectory(path.c_str());
    return PushBoolean(L, platform::RemoveEmptyFolderNoFollow(path) == 0);
}

int Lua_PathFileExists(lua_State* L) { return PushBoolean(L, PathExists(ArgText(L, 1))); }

// The folder and the name go separately: given the whole path as the folder, Wine returns
// "name (2)(null)". A trailing backslash does not make the folder's own name the folder.
int Lua_PathYetAnotherMakeUniqueName(lua_State* L) {
    std::wstring path = ArgText(L, 1);
    std::vector<wchar_t> folder(path.begin(), path.end());
    folder.push_back(L'\0');
    PathRemoveBackslashW(folder.data());
    path = folder.data();
    const std::wstring name = PathFindFileNameW(folder.data());
    PathRemoveFileSpecW(folder.data());
    // A drive root has no name to vary.
    bool hasName = !name.empty() && path != folder.data();
    PushText(L, hasName ? UniqueNameBeside(folder.data(), name) : std::wstring());
    return 1;
}

// The local application-data folder; the temporary folder (with its trailing backslash) when
// that cannot be found.
int Lua_GetTempPath(lua_State* L) {
    std::wstring path = platform::TempFolder();
    wchar_t localAppData[MAX_PATH + 1] = {};
    if (path.empty()) {
        platform::DebugLine(L"GetTempPath Failed!");
    } else if (SHGetSpecialFolderPathW(nullptr, localAppData, CSIDL_LOCAL_APPDATA, FALSE)) {
        path = localAppData;
    } else {
        platform::DebugLine(L"Get Local AppData Failed!");
    }
    PushText(L, path);
    return 1;
}

int Lua_GetTempFileName(lua_State* L) {
    std::wstring folder = ExpandPath(ArgText(L, 1));
    std::wstring prefix = ArgText(L, 2);
    // The call writes the folder, a '\' and the name with no size given: where the platform
    // takes a folder past MAX_PATH (Wine does), a MAX_PATH buffer would overflow.
    std::vector<wchar_t> name(platform::kLongestPath + 1);
    if (GetTempFileNameW(folder.c_str(), prefix.c_str(), 0, name.data()) == 0) {
        lua_pushnil(L);
        return 1;
    }
    if (InstallJournal* journal = ActiveJournal()) journal->MadeFile(name.data());
    PushText(L, name.data());
    return 1;
}

}  // namespace script
