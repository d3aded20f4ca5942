// Once a run's work is done, nothing may keep its process alive: whoever started it (a
// deployment tool, a script, a user's shell) waits for its exit code. A third-party
// library's close, or a system shutdown call that never returns, must not hold it forever.
#pragma once

#include <windows.h>

namespace platform {

// From now on the process has deadlineMs to end by itself. If it still runs then, a debug
// line says so, and the process ends with exitCode. Call when the work is done
// and the exit code is known.
void ArmExitDeadline(DWORD deadlineMs, int exitCode);

}  // namespace platform
