// Process-level shell helpers: start a program by its full path or through the desktop
// shell, and bring a window to the front even when another process owns the foreground.
#pragma once

#include <windows.h>

#include <string>

#include "platform/unique_resource.h"

namespace platform {

// Starts program (a full path, never a bare name: that would also be looked for in the
// installer's own folder) with commandLine (its first word included) through the wide
// CreateProcessW, its window shown as show says (SW_HIDE, SW_SHOWNORMAL). process, when given,
// receives the process's handle; it is not waited for. False, with GetLastError() as
// CreateProcessW left it, when it cannot start.
bool StartProgram(const std::wstring& program, std::wstring commandLine, WORD show, UniqueHandle* process = nullptr);

// Runs "<Windows folder>\explorer.exe" "file" "params" (nothing escaped) and answers as
// WinExec does: above 31 (kExplorerStarted) when the shell process was started, else an error below
// 32. Does not wait.
constexpr UINT kExplorerStarted = 33;
UINT LaunchViaExplorer(const std::wstring& file, const std::wstring& params);

// Shows the window, lifts it above all others once and makes it the foreground window.
void BringWindowToFront(HWND window);

}  // namespace platform
