// The installer's start-up sequence: log, command line, scripts, single instance, first
// event, then the silent or the windowed run, and shutdown.
#pragma once

#include <windows.h>

namespace installer {

// Runs the whole installer on the calling (main) thread; returns the process exit code.
int RunInstaller(HINSTANCE instance);

}  // namespace installer
