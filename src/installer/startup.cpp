// The entry routine's sequence, in the order the installer depends on: the log exists
// before anything logs, the settings script runs before the install script, and the
// single-instance name comes from the settings.
#include "installer/startup.h"

#include <string>

#include "session/command_line.h"
#include "session/deployment_switches.h"
#include "installer/listener_window.h"
#include "session/process_services.h"
#include "installer/silent_run.h"
#include "session/single_instance.h"
#include "installer/usage_text.h"
#include "installer/install_window_run.h"
#include "platform/debug_output.h"
#include "platform/exit_codes.h"
#include "platform/kt_base_log.h"
#include "platform/run_outcome.h"
#include "platform/run_policy.h"
#include "platform/text.h"
#include "script/install_journal.h"
#include "script/orv_script_engine.h"
#include "session/install_mgr.h"
#include "session/run_log.h"

namespace installer {
namespace {

// The log first. Nothing writes the undated name itself (the sink writes the dated files); one
// left there by anything else goes. Returns the daily log's path (empty for a named log or
// none), or false when a named log cannot be written.
bool StartLog(const std::wstring& namedPath, std::wstring& dailyPath) {
    dailyPath = namedPath.empty() ? platform::LogFilePath() : std::wstring();
    if (!dailyPath.empty()) DeleteFileW(dailyPath.c_str());
    return session::StartRunLog(namedPath) != session::RunLog::kNotWritable;
}

// What the switches ask of the whole run, recorded before anything happens.
void ApplyRunPolicy(const session::DeploymentSwitches& switches) {
    platform::SetUnattended(switches.unattended);
    platform::SetPassive(switches.passive && !switches.unattended);
    platform::SetNoNetwork(switches.noNetwork);
    if (switches.unattended) KT_LOG("unattended run: no message box is shown");
    else if (switches.passive) KT_LOG("passive run: the window installs without asking");
    if (switches.noNetwork) KT_LOG("no-network run: no connection is opened");
}

bool LoadScripts() {
    script::ORVScriptEngine& engine = script::ORVScriptEngine::Instance();
    if (!engine.DoResLua(L"LUA", L"GLOBAL_VAR.LUAC")) {
        platform::DebugLine(L"DoResLua failed, GLOBAL_VAR.LUAC");
        return false;
    }
    if (!engine.DoResLua(L"LUA", L"INSTSCRIPT.LUAC")) {
        platform::DebugLine(L"DoResLua failed, INSTSCRIPT.LUAC");
        return false;
    }
    return true;
}

// The settings may name the mutex; then no app id is appended (and 0 is what the
// statistics start receives).
session::AppInstance TakeSingleInstance(int& appId) {
    session::InstanceName name = session::InstanceNameFromSettings();
    appId = name.appId;
    return session::CreateAppInstance(name.base.c_str(), appId);
}

int RunChosenMode(HINSTANCE instance, const session::CommandLineArgs& args, int appId) {
    session::ProcessServices services;
    // An install of the product that a kill cut short is put back before anything reads its state;
    // the window says so in its first view (the log already has it).
    const bool putBack = script::RecoverInstallJournal(
        script::ORVScriptEngine::Instance().GetGlobalString("global_product_name_inner"), std::wstring());
    session::CInstallMgr::Instance().BeforeInit();
    // Nobody is there to use a window in an unattended run: it is always headless, so
    // neither the window nor its boxes can appear.
    if (platform::IsUnattended() || ChooseSilentMode(args)) {
        return platform::FinalExitCode(RunSilent());
    }
    return RunInstallWindow(instance, appId, platform::IsPassive(), putBack);
}

}  // namespace

int RunInstaller(HINSTANCE instance) {
    // The command line first: it may name the log file, or ask only for the switch list.
    session::CommandLineArgs args;
    args.Parse(GetCommandLineW());
    session::DeploymentSwitches switches = session::ReadDeploymentSwitches(args);
    if (switches.showUsage) {
        session::ShowUsage(kUsageText, L"Setup", !switches.unattended);
        return platform::kExitOk;
    }

    std::wstring logPath;
    if (!StartLog(switches.logPath, logPath)) return platform::kExitLogNotWritable;
    ApplyRunPolicy(switches);
    SetListenerWindow(ListenerWindowFromArgs(args));

    if (!LoadScripts()) return platform::kExitScriptsNotLoaded;
    // The install script leaves its own network use (the install report) out when told.
    if (switches.noNetwork) script::ORVScriptEngine::Instance().SetGlobalBoolean("global_no_network", true);

    int appId = 0;
    session::AppInstance other = TakeSingleInstance(appId);  // closes the other's mutex on return
    if (other.anotherRuns && !args.Has(L"InstallSlience") && !switches.unattended) {
        platform::DebugLine(L"CreateAppInstance return true");
        return platform::kExitAnotherInstallRuns;
    }

    int exitCode = RunChosenMode(instance, args, appId);
    // The undated log name is scheduled for deletion at the next restart (the records are in
    // the dated files beside it, which stay); a log the administrator named stays.
    if (!logPath.empty()) MoveFileExW(logPath.c_str(), nullptr, MOVEFILE_DELAY_UNTIL_REBOOT);
    return exitCode;
}

}  // namespace installer
