// The windowed run: the skin package handed to the toolkit, the installer window and its
// message loop, with the statistics module and libcurl around them.
#pragma once

#include <windows.h>

namespace app {

// The skin package from resource ZIP 249 of the program, handed to the toolkit. False
// (after the failure's debug lines) when there is no usable package.
bool HandSkinPackageToToolkit(HINSTANCE instance);

// Asks for per-monitor DPI awareness where Windows has it (Shcore), before any window.
void BecomePerMonitorDpiAware();

// Shows the installer window until it closes; appId is what the statistics start receives.
// Returns the exit code: kExitOk, or kExitNoWindow (platform/exit_codes.h) when the skin cannot give a window.
int RunWindowed(HINSTANCE instance, int appId);

}  // namespace app
