// Choosing and running the headless install.
#include "installer/silent_run.h"

#include "installer/listener_window.h"
#include "platform/debug_output.h"
#include "platform/exit_codes.h"
#include "platform/kt_base_log.h"
#include "platform/run_policy.h"
#include "platform/text.h"
#include "script/made_folders.h"
#include "script/orv_script_engine.h"
#include "script/script_globals.h"
#include "installer/install_folder.h"
#include "session/install_mgr.h"

namespace installer {

bool ChooseSilentMode(const session::CommandLineArgs& args) {
    script::ORVScriptEngine& engine = script::ORVScriptEngine::Instance();
    bool enabled = engine.GetGlobalBoolean("global_enable_ss_install");
    std::wstring value;
    bool forced = args.Get(L"InstallSlience", value) && value == L"true";
    return forced || (enabled && engine.GetGlobalBoolean("global_ss_install"));
}

int RunSilent() {
    script::ORVScriptEngine& engine = script::ORVScriptEngine::Instance();
    engine.SetGlobalBoolean("global_ss_install", true);
    platform::DebugLine(L"global_ss_install==true ~!\r\n");
    platform::DebugLine(L"start ss install!");
    // The folder is checked as the first view checks its path box, before the install events
    // end the installed product or remove its service. It is handed on whole and resolved:
    // a folder recorded with ".." steps is one the product's uninstaller refuses to remove.
    const std::wstring chosen = engine.GetGlobalString("global_install_path");
    const installer::PreparedFolder folder = installer::PrepareInstallFolder(chosen);
    if (folder.path.empty()) {
        platform::DebugLine(L"install folder refused: %s\r\n", chosen.c_str());
        platform::DebugLine(L"install folder refused because %s\r\n", folder.refusal.c_str());
        KT_LOG("install folder refused: {} ({})", platform::WideToAnsi(chosen), platform::WideToAnsi(folder.refusal));
        platform::AskUser(installer::kInvalidInstallPathText, installer::kErrorCaption, MB_ICONWARNING);
        return platform::kExitInstallFailed;
    }
    engine.SetGlobalString(script::kInstallFolderGlobal, folder.path);
    // From here the install runs: if it ends before it is in place, what was made for it goes.
    script::RecordMadeFolders(folder.made);

    session::CInstallMgr& manager = session::CInstallMgr::Instance();
    manager.BeforeInstall();
    manager.OnInstall();
    manager.BeforeComplete();
    manager.AfterComplete();
    NotifyInstallFinished();
    return platform::kExitOk;
}

}  // namespace installer
