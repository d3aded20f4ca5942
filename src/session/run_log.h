// The log both programs start before anything logs: the file the command line names, or
// the daily log in the temporary folder.
#pragma once

#include <string>

namespace session {

enum class RunLog {
    kNamed,        // the file the command line names, appended to
    kDaily,        // the daily log in the temporary folder
    kNone,         // no temporary folder: the run goes on without a log
    kNotWritable,  // the named file cannot be written: the run ends (kExitLogNotWritable)
};

// Starts the log at namedPath when it is given, else the daily log (never a log in the
// current folder, which for the uninstaller's private copy is the system folder).
RunLog StartRunLog(const std::wstring& namedPath);

}  // namespace session
