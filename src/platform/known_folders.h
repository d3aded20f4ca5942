// The shell's known folders (Downloads and the like) by their identifiers.
#pragma once

#include <windows.h>
#include <shlobj.h>

#include <string>

namespace platform {

// The folder's path, or "" when the shell cannot name it for this user.
std::wstring KnownFolderPath(REFKNOWNFOLDERID folder);

}  // namespace platform
