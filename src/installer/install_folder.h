// The install folder as the first view checks it: the folder picker's choice with the
// product's folder name, folders that must exist before the install, the disk space the
// settings ask for, and the messages the user sees when a check refuses.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/files.h"

namespace installer {

// Whether the last component of path (after the last "\" or "/") is exactly name.
bool CheckDir(const std::wstring& path, const std::wstring& name);

// The picker's choice as the install folder: unchanged when it already ends in the
// product's folder name, else that name appended below it.
std::wstring FolderWithBaseName(const std::wstring& chosen, const std::wstring& baseName);

// One trailing backslash removed; a drive root ("D:\") keeps its own.
using platform::WithoutTrailingBackslash;

// Creates the folder and its missing parents; true when a folder (not a file) of that
// name exists afterwards. made, when given, receives the folders it created, outermost
// first; a refused folder leaves none of them.
// rights, when given, is the descriptor each folder it makes gets.
bool EnsureDirectory(const std::wstring& path, std::vector<std::wstring>* made = nullptr,
                     void* rights = nullptr);

// A folder the install may use: it starts with a drive letter and exists (or was just
// created). A relative path or a network path is refused.
bool IsUsableFolder(const std::wstring& path, std::vector<std::wstring>* made = nullptr);

// path as the full local folder it names ("X:\..."), its "." and ".." steps resolved and no
// trailing backslash (a drive's root keeps its own); empty when path is no such folder: a
// relative path ("dir", "X:dir", "\dir"), a network or device path. The uninstaller only
// removes a folder recorded in this form.
std::wstring FullLocalFolder(const std::wstring& path);

// The install folder made ready, before anything is unpacked into it, for an install that
// runs with administrator rights and puts a service running as SYSTEM there.
struct PreparedFolder {
    std::wstring path;               // the full local folder; empty when refused
    std::vector<std::wstring> made;  // the folders made for it, outermost first
    std::wstring refusal;            // why it was refused (for the debug line and the log)
};

// Refuses what the product's uninstaller would never remove (platform/kept_folders.h), a
// folder or a folder above it that users without administrator rights may change or swap
// (platform/folder_rights.h), and a link in place of the folder or of a folder it made.
// Folders it makes outside Program Files get the protected rights Program Files has; below
// Program Files they inherit its own. A refusal leaves none of the folders it made.
PreparedFolder PrepareInstallFolder(const std::wstring& chosen);

// The bytes the settings ask for (global_need_disk_space, as text). A missing value, or
// one that is not a whole decimal number of bytes within 64 bits, asks for nothing: the
// free-space check then never refuses, and a debug line names the value.
std::uint64_t NeededBytes(const std::wstring& settingText);

// Free bytes of the volume that path ("C:...") lies on; 0 when unknown.
std::uint64_t FreeBytesOnDrive(const std::wstring& path);

// The texts of the first view's message boxes.
extern const wchar_t kInvalidInstallPathText[];
extern const wchar_t kInvalidBackupPathText[];
extern const wchar_t kErrorCaption[];
extern const wchar_t kNotEnoughSpaceCaption[];
std::wstring NotEnoughSpaceText(std::uint64_t neededBytes);

}  // namespace installer
