// Process exit codes. Every normal end, whatever the user chose, is 0; a run that could not
// do its work says so to whoever started it (a silent install is often run by another
// program that reads the code).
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
};

}  // namespace platform
