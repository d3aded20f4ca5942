// The windowed run: a start without the silent switch installs as the installer window does
// when the user presses the install button on its defaults: the settings' folder, every
// option of the first view checked (the skin checks them all, the licence box included),
// the four install events in order, the two user actions the window reports, and the
// listener told at the end. The statistics module runs around all of it.
#include "app/windowed_run.h"

#include <curl/curl.h>

#include <memory>

#include "app/listener_window.h"
#include "platform/kt_base_log.h"
#include "platform/unique_resource.h"
#include "script/orv_script_engine.h"
#include "stats/kt_stat_module.h"
#include "stats/stat_endpoints.h"
#include "ui/install_mgr.h"

namespace app {
namespace {

// The option globals the skin's first view carries, all checked by default.
const char* const kDefaultOptions[] = {"LicenceChk", "ShouldStartWithWindowsChk", "StartMenuShortcutChk"};

// What the window reports when the install button is accepted: the shipped skin has no
// desktop-launch or autostart option, so "not chosen" is sent for both.
constexpr int kActionNoDesktopLaunch = 25104;
constexpr int kActionNoAutoStartup = 25106;
constexpr DWORD kStatisticsCatchUpMs = 5000;

// The window stays open until the user closes it, long after the actions are queued.
// Without one the run would stop the module at once and drop them: let the worker send
// what is queued first, for a bounded time.
void LetStatisticsCatchUp(stats::KTStatModule& statistics) {
    auto done = std::make_shared<platform::UniqueHandle>(CreateEventW(nullptr, TRUE, FALSE, nullptr));
    if (!*done) return;
    statistics.PostTask(std::make_shared<stats::EasyTask0>(&statistics, [done] { SetEvent(done->get()); }));
    WaitForSingleObject(done->get(), kStatisticsCatchUpMs);
}

}  // namespace

void RunWindowed([[maybe_unused]] HINSTANCE instance, int appId) {
    KT_LOG("no installer window in this build: installing with the window's defaults");
    // The window's run posts statistics from worker threads: libcurl is set up once, here,
    // before any of them exists (its lazy set-up is not thread-safe).
    bool curlStarted = curl_global_init(CURL_GLOBAL_ALL) == CURLE_OK;
    std::shared_ptr<stats::KTStatModule> statistics = stats::KTStatModule::Instance();
    statistics->Init(appId, L"SOFTWARE\\ZUZeved", stats::kStatDispatchHost, L"");

    script::ORVScriptEngine& engine = script::ORVScriptEngine::Instance();
    engine.SetGlobalString("InstallPath", engine.GetGlobalString("global_install_path"));
    for (const char* option : kDefaultOptions) engine.SetGlobalBoolean(option, true);

    ui::CInstallMgr& manager = ui::CInstallMgr::Instance();
    manager.BeforeInstall();
    statistics->ReportAction(kActionNoDesktopLaunch);
    statistics->ReportAction(kActionNoAutoStartup);
    manager.OnInstall();
    manager.BeforeComplete();
    manager.AfterComplete();
    NotifyInstallFinished();

    LetStatisticsCatchUp(*statistics);
    statistics->Uninit();
    if (curlStarted) curl_global_cleanup();
}

}  // namespace app
