// Deleting files, empty folders and whole trees without following links: each folder on the
// way is opened once (see no_follow_open.h) and every deletion is made by name inside the
// folder that was opened. A link met inside a tree is removed as a link, never followed; a
// link on the way to what is to be deleted refuses the deletion (kErrorLinkOnPath).
#pragma once

#include <windows.h>

#include <functional>
#include <string>

namespace platform {

// Deletes what handle names (opened with DELETE access) once its last handle is closed: a
// deletion of exactly the file that was opened and checked, whatever its name is by then. 0,
// or the Win32 error.
DWORD MarkForDeletion(HANDLE handle);

// Deletes the file at path (a file link: the link). 0, or the Win32 error: ERROR_FILE_NOT_FOUND,
// ERROR_SHARING_VIOLATION, ERROR_ACCESS_DENIED for a folder or a read-only file that is kept,
// kErrorLinkOnPath. clearReadOnly makes a read-only file writable first.
DWORD DeleteFileNoFollow(const std::wstring& path, bool clearReadOnly);

// Removes the folder at path when it holds nothing (a folder link: the link itself). 0, or the
// Win32 error (ERROR_DIR_NOT_EMPTY, kErrorLinkOnPath, ...).
DWORD RemoveEmptyFolderNoFollow(const std::wstring& path);

// What a tree deletion tells its caller, each optional.
struct TreeDeletionEvents {
    // A folder of the tree is about to be emptied and removed (the top one first), with its
    // full path (the top one as the caller named it); a link among them too.
    std::function<void(const std::wstring& folder)> enteringFolder;
    // The folder is about to be removed, after its entries.
    std::function<void(const std::wstring& folder)> removingFolder;
    // A file of the tree could not be deleted: its full path and the Win32 error.
    std::function<void(const std::wstring& file, DWORD error)> fileNotDeleted;
};

// Deletes the folder at path with everything in it, depth first, trying every entry; read-only
// files are made writable first. The folder itself being a link: only the link goes. A link
// on the way to it, or a folder that cannot be listed: nothing is deleted. A root is never
// removed. False when nothing was tried (a link on the way, no folder above it).
bool DeleteTreeNoFollow(const std::wstring& path, const TreeDeletionEvents& events);

}  // namespace platform
