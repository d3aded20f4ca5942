// The installer's windowed run. Nothing is installed here: the window's install button
// starts the install, and the window's close ends this run.
#include "installer/install_window_run.h"

#include <memory>

#include "installer/dlg_install.h"
#include "installer/listener_window.h"
#include "platform/unique_resource.h"
#include "session/windowed_run.h"
#include "stats/kt_stat_module.h"
#include "stats/stat_endpoints.h"

namespace installer {
namespace {

constexpr DWORD kStatisticsCatchUpMs = 5000;

// The window stays open long after the install button's actions are queued, but a user
// may close it at once: let the worker send what is queued, for a bounded time.
void LetStatisticsCatchUp(stats::KTStatModule& statistics) {
    auto done = std::make_shared<platform::UniqueHandle>(CreateEventW(nullptr, TRUE, FALSE, nullptr));
    if (!*done) return;
    statistics.PostTask(std::make_shared<stats::EasyTask0>(&statistics, [done] { SetEvent(done->get()); }));
    WaitForSingleObject(done->get(), kStatisticsCatchUpMs);
}

}  // namespace

int RunInstallWindow(HINSTANCE instance, int appId, bool passive, bool putBack) {
    std::shared_ptr<stats::KTStatModule> statistics = stats::KTStatModule::Instance();
    session::WindowedRunSteps steps;
    steps.what = "installer window";
    steps.makePage = [passive, putBack] {
        return std::make_unique<installer::CDlgInstall>(&NotifyInstallFinished, passive, putBack);
    };
    // The statistics start once the window is on the screen: nothing reports before its
    // queue runs.
    steps.afterShown = [&] { statistics->Init(appId, L"SOFTWARE\\ZUZeved", stats::kStatDispatchHost, L""); };
    steps.afterClosed = [&] {
        LetStatisticsCatchUp(*statistics);
        statistics->Uninit();
    };
    return session::RunWindowed(instance, steps);
}

}  // namespace installer
