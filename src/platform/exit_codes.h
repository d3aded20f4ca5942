// Process exit codes. A run that could not do its work says so to whoever started it (a
// silent install is often run by a package manager or another program that reads the
// code). The codes a deployment tool acts on without being told are Windows Installer's
// own: 1602 (the user cancelled), 1618 (another install runs: try again later), 3010
// (done, a restart completes it), and 112, the system's "disk full".
#pragma once

namespace platform {

enum ExitCode : unsigned {
    kExitOk = 0,
    kExitScriptsNotLoaded = 2,  // an embedded script resource is missing or does not load
    kExitScriptError = 3,       // a script error ended the run (after the error box)
    kExitAbortedByUser = 4,     // the user answered Abort to a failed deletion
    kExitInstallFailed = 5,     // the install failed: the payload did not unpack, or a silent run's folder is unusable
    kExitNoWindow = 6,          // the skin package or its layout cannot give the installer window
    kExitLogNotWritable = 7,    // the log file the command line names cannot be written
    kExitDiskFull = 112,        // the install failed because the disk is full
    kExitCancelledByUser = 1602,       // the user closed the window before anything changed
    kExitAnotherInstallRuns = 1618,    // another installer of the product runs; nothing changed
    kExitRestartRequired = 3010,       // done; files are replaced or removed at the next restart
};

}  // namespace platform
