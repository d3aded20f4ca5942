// Waiting for programs that outlive the one that started them (an uninstaller's private
// copy): every process of an image name that runs now.
#pragma once

#include <windows.h>

namespace snapshot {

// True when every process named imageName that runs at the call has ended within
// timeoutMs (each waited for in turn).
bool WaitForProcessesNamed(const wchar_t* imageName, DWORD timeoutMs);

}  // namespace snapshot
