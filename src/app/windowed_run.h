// The windowed run: the installer window and its message loop.
#pragma once

#include <windows.h>

namespace app {

// Runs the install behind the installer window until the window closes. appId is what
// the statistics start receives.
void RunWindowed(HINSTANCE instance, int appId);

}  // namespace app
