// The uninstaller's own exit codes, after the ones it shares with the installer
// (platform/exit_codes.h: 0, 2, 3 and 7 mean the same for both).
#pragma once

namespace uninstall {

enum UninstallExitCode : unsigned {
    kExitInstallFolderRefused = 8,  // the recorded install folder is not one an uninstall may remove
    kExitUninstallNotStarted = 9,   // the private copy could not be made or started
    kExitAnotherUninstallRuns = 10, // another uninstaller of the product runs; nothing was changed
    kExitNotVouched = 11,           // the private copy's files are not those the uninstaller vouched for
};

}  // namespace uninstall
