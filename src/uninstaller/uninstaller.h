// The uninstaller's start-up: the command line, the log, then either the start of the
// private copy (when the user started the uninstaller) or the uninstall (in that copy).
#pragma once

#include <windows.h>

namespace uninstall {

// Runs the whole uninstaller on the calling (main) thread; returns the process exit code.
int RunUninstaller(HINSTANCE instance);

}  // namespace uninstall
