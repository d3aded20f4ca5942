// Choosing and running the headless install.
#include "app/silent_run.h"

#include "app/listener_window.h"
#include "platform/debug_output.h"
#include "script/orv_script_engine.h"
#include "ui/install_mgr.h"

namespace app {

bool ChooseSilentMode(const CommandLineArgs& args) {
    script::ORVScriptEngine& engine = script::ORVScriptEngine::Instance();
    bool enabled = engine.GetGlobalBoolean("global_enable_ss_install");
    std::wstring value;
    bool forced = args.Get(L"InstallSlience", value) && value == L"true";
    return forced || (enabled && engine.GetGlobalBoolean("global_ss_install"));
}

void RunSilent() {
    script::ORVScriptEngine& engine = script::ORVScriptEngine::Instance();
    engine.SetGlobalBoolean("global_ss_install", true);
    platform::DebugLine(L"global_ss_install==true ~!\r\n");
    platform::DebugLine(L"start ss install!");
    engine.SetGlobalString("InstallPath", engine.GetGlobalString("global_install_path"));

    ui::CInstallMgr& manager = ui::CInstallMgr::Instance();
    manager.BeforeInstall();
    manager.OnInstall();
    manager.BeforeComplete();
    manager.AfterComplete();
    NotifyInstallFinished();
}

}  // namespace app
