// The windowed uninstall: the skin package handed to the toolkit, the uninstaller's page
// and its message loop, with libcurl set up around them (the feedback is an HTTP post).
#pragma once

#include <windows.h>

namespace uninstall {

// Shows the page until it closes. startPrompt: ask before the uninstall. putBack: the start
// rolled back an install a kill cut short, which the page says in one line. uninstalled: set
// to whether the uninstall ran (false when the user cancelled). Returns the exit code:
// kExitOk, kExitCancelledByUser, kExitUninstallNotStarted when its worker could not start,
// or kExitNoWindow (platform/exit_codes.h) when the skin cannot give a window.
int RunUninstallPage(bool startPrompt, bool putBack, bool& uninstalled);

}  // namespace uninstall
