// The silent run: the whole install headless on the main thread, chosen by the command
// line or by the settings.
#pragma once

#include "session/command_line.h"

namespace installer {

// Silent when the command line has "InstallSlience" with the value exactly "true", or
// when the settings allow silent installs and ask for one. The settings' request
// (global_ss_install) is read only when it can decide.
bool ChooseSilentMode(const session::CommandLineArgs& args);

// Marks the run silent, hands the settings' folder to the script and runs the four
// install events in order, then tells the listener window: kExitOk. A folder that is not a
// full local path, or cannot be made, is refused before any event runs: the invalid-path
// box, kExitInstallFailed.
int RunSilent();

}  // namespace installer
