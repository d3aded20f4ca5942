// Ending a process: ask its windows to close, give it three seconds, then terminate it.
#pragma once

#include <windows.h>

namespace platform {

// True when the process has ended or never existed (pid 0 counts as done); false for the
// calling process, which is never ended. Blocks up to six seconds: three for the process
// to close itself, three after termination.
bool KillProcessById(DWORD pid);

// EnumWindows step of KillProcessById: posts SC_CLOSE and WM_CLOSE to each top-level
// window of the process whose id is pid; always continues.
BOOL CALLBACK CloseProcessWindows(HWND window, LPARAM pid);

}  // namespace platform
