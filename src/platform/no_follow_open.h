// Opening the folders and files of a path without following links. The elevated programs
// delete inside folders that a program without administrator rights may be able to replace
// with a junction; a deletion that follows one removes files of the same names elsewhere.
// Each folder here is opened once, by its name inside the folder opened before it (never by
// its whole path again), and refused when it is a junction, a symbolic link or another
// reparse point that names another place, so what is found below it is the folder that was
// checked.
#pragma once

#include <windows.h>

#include <string>

#include "platform/unique_resource.h"

namespace platform {

// Error given when a link was met on the way to a path: ERROR_STOPPED_ON_SYMLINK, "The create
// operation stopped after reaching a symbolic link." (not named by every SDK's headers).
constexpr DWORD kErrorLinkOnPath = 681;

// A folder opened without following links, with its full path for messages and callbacks.
struct OpenedFolder {
    UniqueHandle handle;
    std::wstring path;  // full path, without a trailing separator (but "C:\")
};

// The full path of path with "." and ".." resolved, without the "\\?\" prefix or a trailing
// separator (a root keeps its own: "C:\", "\\server\share\"); "" when it cannot be had.
std::wstring FullPathForWalk(const std::wstring& path);

// The parent folder of a full path as FullPathForWalk writes it, and its last name; false for
// a root.
bool SplitLastName(const std::wstring& fullPath, std::wstring& parent, std::wstring& name);

// Opens the folder at path, walking from its root: every folder below the root is opened
// relative to the one above it and must be neither a reparse point by its name nor by what
// was opened. Empty handle on failure, with error set (kErrorLinkOnPath for a link met).
OpenedFolder OpenFolderNoFollow(const std::wstring& path, DWORD& error);

// Whether the entry name of folder is a link (a reparse point that names another place: a
// junction, a symbolic link) by its name: what a listing gives (which is where Wine shows a
// host link as one).
bool IsLinkByName(const OpenedFolder& folder, const std::wstring& name);

// Whether an opened file or folder is itself a link (opened with FILE_OPEN_REPARSE_POINT, a
// link is opened as itself, not as what it names).
bool IsLinkHandle(HANDLE handle);

enum class EntryKind { kFile, kFolder, kEither };

// Opens name inside folder without following a link at name (a link is opened as itself).
// Empty on failure, with error set.
UniqueHandle OpenChildNoFollow(HANDLE folder, const std::wstring& name, EntryKind kind, ACCESS_MASK access,
                               DWORD& error);

// Whether some folder on the way to path (path itself excluded) is a link, or cannot be
// walked; error tells which (0 when the way is clear).
bool PathMeetsLink(const std::wstring& path, DWORD& error);

}  // namespace platform
