// The switches for administrators who push the installer to many machines: an unattended
// run that never waits for anyone, a log file of their choosing, a run without any network
// connection, and the list of switches. The README's tables of switches and exit codes are
// the one description of them; /? shows those tables.
#pragma once

#include <string>

#include "session/command_line.h"

namespace session {

struct DeploymentSwitches {
    bool unattended = false;  // "/Unattended"
    bool passive = false;     // "/Passive": the window installs without asking anything
    bool noNetwork = false;   // "/NoNetwork", or DO_NOT_TRACK=1 in the environment
    bool showUsage = false;   // "/?"
    std::wstring logPath;     // "/Log <path>"; empty: the daily log in the temporary folder
};

DeploymentSwitches ReadDeploymentSwitches(const CommandLineArgs& args);

// Writes text (the switches and exit codes) to the standard output or the console the
// program was started from, or shows it in a box with caption when it has neither and a
// box is allowed.
void ShowUsage(const wchar_t* text, const wchar_t* caption, bool boxAllowed);

}  // namespace session
