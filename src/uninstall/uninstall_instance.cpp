#include "uninstall/uninstall_instance.h"

#include <string>

#include "app/single_instance.h"
#include "script/orv_script_engine.h"

namespace uninstall {

bool TakeUninstallInstance() {
    script::ORVScriptEngine& engine = script::ORVScriptEngine::Instance();
    // The settings may name the installer's mutex; then, as for the installer, no app id follows.
    std::wstring base = engine.GetGlobalString("global_install_mutex_guid");
    int appId = engine.GetGlobalInteger("global_app_id");
    if (base.empty()) {
        base = app::kDefaultMutexBase;
    } else {
        appId = 0;
    }
    base += kUninstallMutexSuffix;
    // The other uninstaller's mutex (when it was opened) is closed on return: only the name
    // this process took, if any, stays.
    return !app::CreateAppInstance(base.c_str(), appId, L"CDlgUninstall").anotherRuns;
}

}  // namespace uninstall
