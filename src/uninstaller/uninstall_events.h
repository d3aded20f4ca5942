// The uninstall itself, in the private copy: the settings and the uninstall script from
// the copy's folder, the uninstall script's events in order, and the host's own check of
// the folder the script is about to take away.
#pragma once

#include <functional>
#include <string>

#include "uninstaller/uninstall_switches.h"
#include "uninstaller/vouched_files.h"

namespace uninstall {

enum class ScriptsLoad {
    kLoaded,
    kMissing,     // missing, unreadable, or does not load
    kNotVouched,  // its bytes are not those vouched for: it was not run
};

// Runs the settings script, then the uninstall script, from folder, each only when its bytes
// match what vouched holds (when given); a debug line names the file that stopped it.
ScriptsLoad LoadUninstallScripts(const std::wstring& folder, const VouchedFiles* vouched);

// Says that the private copy's files are not those vouched for and nothing was changed, in a
// box unless the run is headless.
void TellNotVouched(bool headless);

// Says that the scripts are missing or broken, in a box unless the run is headless.
void TellScriptsMissing(bool headless);

// Whether nobody is meant to see a box: /Silent, or settings without the uninstaller's page.
// The settings script must have run.
bool RunsHeadless(const UninstallSwitches& switches);

// Says that another uninstaller of the product runs and this one changes nothing, in a box
// unless the run is headless.
void TellAnotherUninstallRuns(bool headless);

// Runs the events for the install in switches.installFolder; the process exit code.
// beforePuttingBack runs just before an install into that folder that a kill cut short is
// put back (which ends the programs running from the folder).
int RunUninstallEvents(const UninstallSwitches& switches, const std::function<void()>& beforePuttingBack);

}  // namespace uninstall
