// The windowed run: the install on the installer window's defaults.
#pragma once

#include <windows.h>

namespace app {

// Runs the install with the choices the installer window starts with. appId is what the
// statistics start receives.
void RunWindowed(HINSTANCE instance, int appId);

}  // namespace app
