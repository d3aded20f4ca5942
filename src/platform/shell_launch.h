// Process-level shell helpers: start a program through the desktop shell, and bring a
// window to the front even when another process owns the foreground.
#pragma once

#include <windows.h>

#include <string>

namespace platform {

// Runs "<Windows folder>\explorer.exe" "file" "params" (nothing escaped) and answers as
// WinExec does: above 31 (kExplorerStarted) when the shell process was started, else an error below
// 32. Does not wait.
constexpr UINT kExplorerStarted = 33;
UINT LaunchViaExplorer(const std::wstring& file, const std::wstring& params);

// Shows the window, lifts it above all others once and makes it the foreground window.
void BringWindowToFront(HWND window);

}  // namespace platform
