// Real keyboard input for window tests, through SendInput as a user's keyboard would give it.
#pragma once

#include <windows.h>

#include <string>

namespace testsupport {

// One key going down, or up.
void SendKey(WORD virtualKey, bool up = false);
// Each character of text as a Unicode key press and release (any script, no layout needed).
void SendText(const std::wstring& text);

}  // namespace testsupport
