// The uninstaller's command line, in the installer's convention: "/"-separated tokens, each
// a key and, after a space, a value. The README's table "Uninstaller switches" describes them.
#pragma once

#include <string>

#include "session/command_line.h"

namespace uninstall {

struct UninstallSwitches {
    bool silent = false;       // "/Silent": no window; the script's own boxes may still show
    bool unattended = false;   // "/Unattended": no window and no box at all
    bool noNetwork = false;    // "/NoNetwork", or DO_NOT_TRACK=1: no report is sent
    bool showUsage = false;    // "/?"
    std::wstring logPath;      // "/Log <path>"
    // Given to the private copy by the uninstaller the user started:
    std::wstring installFolder;  // "/Folder <path>": the folder that uninstaller ran from
    std::wstring waitFor;        // "/WaitFor <handle>": that uninstaller's process
    std::wstring reportTo;       // "/ReportTo <handle>": the pipe it reads the exit code from
    std::wstring vouched;        // "/Vouched <digests>": what that uninstaller wrote (vouched_files.h)
};

UninstallSwitches ReadUninstallSwitches(const session::CommandLineArgs& args);

// The switches the private copy must be given to run as asked, with the install folder.
std::wstring ArgumentsForCopy(const UninstallSwitches& switches, const std::wstring& installFolder);

}  // namespace uninstall
