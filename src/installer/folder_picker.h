// The system's folder picker, owned by a window and opened at a start folder.
#pragma once

#include <windows.h>

#include <optional>
#include <string>

namespace installer {

// The folder to open the picker in: start itself when it exists, else its parent when that
// exists, else the Program Files folder.
std::wstring PickerStartFolder(const std::wstring& start);

// Shows the picker modally; the chosen folder's file-system path, or nothing when the
// picker cannot be created, the user cancels, or the choice has no file-system path.
std::optional<std::wstring> PickFolder(HWND owner, const std::wstring& startFolder);

}  // namespace installer
