// The installer's windowed run: its window on the shared windowed run, with the statistics
// module around it.
#pragma once

#include <windows.h>

namespace installer {

// Shows the installer window until it closes; appId is what the statistics start receives;
// a passive window installs without asking; putBack says the start-up rolled back an
// install a kill cut short, which an asking window's first view tells the user. Returns the exit code (platform/exit_codes.h):
// the window's own (kExitOk, kExitCancelledByUser, kExitInstallFailed, a passive run's
// refusal), or kExitNoWindow when the skin cannot give a window.
int RunInstallWindow(HINSTANCE instance, int appId, bool passive, bool putBack);

}  // namespace installer
