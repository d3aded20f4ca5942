// Deletion of a whole folder tree, depth first, trying every entry and never stopping early.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

namespace script {

// Told about each file that could not be deleted: (full path, Win32 error). Its answer is
// ignored.
using OnDeleteFailed = std::function<int(const std::wstring& path, uint32_t error)>;

// Deletes the folder and everything in it; read-only files are made writable first. A link
// (junction or symbolic link) inside the tree, or the folder itself being one, is removed as
// a link: what it points to is left alone. A link on the way to the folder deletes nothing.
void DeleteDirectories(const std::wstring& folderPath);
// The same, reporting every file that cannot be deleted to onDeleteFailed (which may be empty).
void DeleteDirectoriesEx(const std::wstring& folderPath, const OnDeleteFailed& onDeleteFailed);

// Deletes what path names, as the shell's delete does (a file, or a folder with everything in
// it; read-only files too), without a debug line and without following a link: 0 when it is
// gone, or the first Win32 error met.
uint32_t DeleteFileOrTree(const std::wstring& path);

}  // namespace script
