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
#include "uninstaller/uninstall_exit_codes.h"
#include "uninstaller/uninstall_events.h"
#include "uninstaller/uninstall_instance.h"
#include "uninstaller/uninstall_switches.h"
#include "uninstaller/usage_text.h"

namespace uninstall {
namespace {

// How long the copy waits for the uninstaller that started it to end.
constexpr DWORD kStarterEndMs = 30000;

// The uninstaller the user started: checks that the scripts are there and load, then
// hands the work to a private copy and ends, so that its own file can be deleted.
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
    // Told here, where whoever started it waits for the exit code. The name stays taken
    // until this process ends; the copy takes it after that.
    if (!TakeUninstallInstance()) {
        TellAnotherUninstallRuns(RunsHeadless(switches));
        return kExitAnotherUninstallRuns;
    }
    platform::ScopedCoInitialize com;  // the private folder's name is a GUID
    switch (StartPrivateCopy(ArgumentsForCopy(switches, folder))) {
        case CopyStart::kStarted:
            return platform::kExitOk;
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

    WaitForStarter(switches.waitFor, kStarterEndMs);
    int exitCode = platform::FinalExitCode(RunUninstallEvents(switches));
    KT_LOG("uninstall finished: exit code {}", exitCode);
    // A copy whose files are not those vouched for touches nothing, its own folder included.
    if (exitCode != kExitNotVouched) RemovePrivateCopy();
    return exitCode;
}

}  // namespace uninstall
