// The windowed run. This build has no installer window yet (no skin loader, toolkit or
// statistics start); until it has, a start without the silent switch does what the
// window does when the user presses the install button on its defaults: the settings'
// folder, every option of the first view checked (the skin checks them all, the licence
// box included), the four install events in order, and the listener told at the end.
#include "app/windowed_run.h"

#include <curl/curl.h>

#include "app/kt_base_log.h"
#include "app/listener_window.h"
#include "script/orv_script_engine.h"
#include "ui/install_mgr.h"

namespace app {
namespace {

// The option globals the skin's first view carries, all checked by default.
const char* const kDefaultOptions[] = {"LicenceChk", "ShouldStartWithWindowsChk", "StartMenuShortcutChk"};

}  // namespace

void RunWindowed([[maybe_unused]] HINSTANCE instance, [[maybe_unused]] int appId) {
    KT_LOG("no installer window in this build: installing with the window's defaults");
    // The window's run posts statistics from worker threads: libcurl is set up once, here,
    // before any of them exists (its lazy set-up is not thread-safe).
    bool curlStarted = curl_global_init(CURL_GLOBAL_ALL) == CURLE_OK;
    script::ORVScriptEngine& engine = script::ORVScriptEngine::Instance();
    engine.SetGlobalString("InstallPath", engine.GetGlobalString("global_install_path"));
    for (const char* option : kDefaultOptions) engine.SetGlobalBoolean(option, true);

    ui::CInstallMgr& manager = ui::CInstallMgr::Instance();
    manager.BeforeInstall();
    manager.OnInstall();
    manager.BeforeComplete();
    manager.AfterComplete();
    NotifyInstallFinished();
    if (curlStarted) curl_global_cleanup();
}

}  // namespace app
