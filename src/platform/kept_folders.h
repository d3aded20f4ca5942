// The folders no install may own: the one rule the installer's folder check and the
// uninstaller's check of the recorded install folder share. An install into one of them
// could never be uninstalled (the uninstaller refuses to remove it), and removing one would
// take the system's or its users' files with it.
#pragma once

#include <string>
#include <vector>

namespace platform {

// folder as a full path without a trailing backslash, its short (8.3) names spelled out as
// far as it exists, so "C:\PROGRA~1" compares as the folder it names ("" when it cannot be
// made a full path).
std::wstring NormalisedFolder(const std::wstring& folder);

// The folders every user and the system depend on, normalised: Program Files (the native one
// too, in the 32-bit build) and its common files, ProgramData, the profiles' folder
// (C:\Users, also when running as SYSTEM) and every user's profile, this user's shell
// folders (application data, desktop, documents, downloads, pictures, music, videos, start
// menu) and the shared ones.
std::vector<std::wstring> KeptFolders();

// True when a normalised folder is a drive's root, lies inside the Windows folder, or is one
// of KeptFolders() or holds one.
bool IsKeptFolder(const std::wstring& normalisedFolder);

// True when two normalised folders are the same folder: compared without regard to case, as
// the file system compares names.
bool SameFolder(const std::wstring& a, const std::wstring& b);

// True when inner is outer or lies below it (both normalised).
bool IsSameOrInside(const std::wstring& inner, const std::wstring& outer);

}  // namespace platform
