#include "uninstaller/uninstaller.h"

#include <string>

#include "session/command_line.h"
#include "session/deployment_switches.h"
#include "session/run_log.h"
#include "platform/com_support.h"
#include "platform/debug_output.h"
#include "platform/exit_codes.h"
#include "platform/kt_base_log.h"
#include "platform/run_outcome.h"
#include "platform/run_policy.h"
#include "script/install_journal.h"
#include "uninstaller/private_copy.h"
#include "uninstaller/starter_link.h"
#include "uninstaller/uninstall_exit_codes.h"
#include "uninstaller/uninstall_events.h"
#include "uninstaller/uninstall_instance.h"
#include "uninstaller/uninstall_switches.h"
#include "uninstaller/usage_text.h"

namespace uninstall {
namespace {

// How long the copy waits for the uninstaller that started it to end.
constexpr DWORD kStarterEndMs = 30000;

// The uninstaller the user (or a package manager) started: checks that the scripts are
// there and load, then hands the work to a private copy, so that its own file can be
// deleted, and ends with the copy's exit code.
int StartCopy(const UninstallSwitches& switches) {
    const std::wstring folder = OwnFolder();
    // The private copy puts back an install that a kill cut short; one cut short between
    // setting a script aside and writing its new one is put back here, or nothing starts.
    if (LoadUninstallScripts(folder, nullptr) != ScriptsLoad::kLoaded &&
        (!script::RecoverInstallJournal(std::wstring(), folder) ||
         LoadUninstallScripts(folder, nullptr) != ScriptsLoad::kLoaded)) {
        TellScriptsMissing(switches.silent);
        return platform::kExitScriptsNotLoaded;
    }
    // Told here, in a box the user sees before anything is copied. The copy takes the name
    // itself (and ends with code 10 when another uninstaller took it meanwhile).
    if (!TakeUninstallInstance()) {
        TellAnotherUninstallRuns(RunsHeadless(switches));
        return kExitAnotherUninstallRuns;
    }
    ReleaseUninstallInstance();
    platform::ScopedCoInitialize com;  // the private folder's name is a GUID
    int copyExitCode = platform::kExitOk;
    switch (RunPrivateCopy(ArgumentsForCopy(switches, folder), copyExitCode)) {
        case CopyStart::kStarted:
            KT_LOG("the uninstaller's private copy ended: exit code {}", copyExitCode);
            return copyExitCode;
        case CopyStart::kNotVouched:
            KT_LOG("the uninstaller's private copy was changed before it could start");
            return kExitNotVouched;
        case CopyStart::kNotMade:
            break;
    }
    KT_LOG("the uninstaller's private copy could not be started");
    return kExitUninstallNotStarted;
}

}  // namespace

int RunUninstaller(HINSTANCE) {
    session::CommandLineArgs args;
    args.Parse(GetCommandLineW());
    UninstallSwitches switches = ReadUninstallSwitches(args);
    if (switches.showUsage) {
        session::ShowUsage(kUninstallUsageText, L"Uninstall", !switches.unattended);
        return platform::kExitOk;
    }
    if (session::StartRunLog(switches.logPath) == session::RunLog::kNotWritable) return platform::kExitLogNotWritable;
    platform::SetUnattended(switches.unattended);
    platform::SetNoNetwork(switches.noNetwork);

    if (switches.installFolder.empty()) return StartCopy(switches);

    // A starter that waits for the exit code is still running while the events run: the copy
    // deletes its program after it. One that does not wait ends first.
    StarterLink starter(switches.waitFor, switches.reportTo);
    if (starter.StarterWaits())
        starter.TakeOverStartersProgramDeletion();
    else
        starter.WaitForStarterEnd(kStarterEndMs);
    int exitCode = platform::FinalExitCode(RunUninstallEvents(switches, [&] {
        // Putting back a cut-short install ends the programs that run from its folder and
        // may replace the one that started this copy (its Uninstall.exe): that one is let go
        // first, ending with 0 as it did before it waited for the copy's code, and this copy
        // goes on once it has ended.
        starter.Report(platform::kExitOk);
        starter.WaitForStarterEnd(kStarterEndMs);
    }));
    KT_LOG("uninstall finished: exit code {}", exitCode);
    // A copy whose files are not those vouched for touches nothing, its own folder included.
    if (exitCode != kExitNotVouched) RemovePrivateCopy();
    starter.Report(exitCode);
    starter.DeleteStartersProgram(kStarterEndMs);
    return exitCode;
}

}  // namespace uninstall
