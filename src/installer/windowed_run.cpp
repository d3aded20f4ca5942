// The windowed run. Nothing is installed here: the window's install button starts the
// install, and the window's close ends this run.
#include "installer/windowed_run.h"

#include <curl/curl.h>

#include <memory>
#include <string>

#include "installer/listener_window.h"
#include "platform/debug_output.h"
#include "platform/exit_codes.h"
#include "platform/exit_deadline.h"
#include "platform/kt_base_log.h"
#include "platform/own_resource.h"
#include "platform/run_outcome.h"
#include "platform/text.h"
#include "platform/unique_resource.h"
#include "stats/kt_stat_module.h"
#include "stats/stat_endpoints.h"
#include "toolkit/toolkit.h"
#include "installer/dlg_install.h"

namespace app {
namespace {

constexpr WORD kSkinResourceId = 249;
constexpr wchar_t kSkinResourceType[] = L"ZIP";
constexpr int kPerMonitorDpiAware = 2;
constexpr DWORD kStatisticsCatchUpMs = 5000;

}  // namespace

bool HandSkinPackageToToolkit(HINSTANCE instance) {
    platform::UniqueLoadedResource loaded;
    platform::ResourceBytes bytes;
    switch (platform::LoadModuleResource(instance, kSkinResourceType, MAKEINTRESOURCEW(kSkinResourceId), loaded,
                                         bytes)) {
        case platform::ResourceFailure::kNone: break;
        case platform::ResourceFailure::kNotLocked: REPORT_FAILURE(L"LockResource failed."); return false;
        default: REPORT_FAILURE(L"LoadResource failed."); return false;  // not found, or not loaded
    }
    if (bytes.size == 0) {
        platform::DebugLine(L"ResSize == 0\r\n");
        return false;
    }
    std::wstring error;
    std::shared_ptr<const toolkit::SkinPackage> package = toolkit::SkinPackage::FromMemory(bytes.data, bytes.size, &error);
    if (!package) {
        platform::DebugLine(L"skin package unreadable: %s\r\n", error.c_str());
        return false;
    }
    toolkit::SetSkinPackage(std::move(package));  // the toolkit keeps its own copy
    return true;
}

void BecomePerMonitorDpiAware() {
    HMODULE shcore = LoadLibraryW(L"Shcore.dll");
    if (!shcore) return;
    using SetAwareness = HRESULT(WINAPI*)(int);
    auto set = reinterpret_cast<SetAwareness>(
        reinterpret_cast<void*>(GetProcAddress(shcore, "SetProcessDpiAwareness")));
    if (set) set(kPerMonitorDpiAware);
    FreeLibrary(shcore);
}

namespace {

// The window stays open long after the install button's actions are queued, but a user
// may close it at once: let the worker send what is queued, for a bounded time.
void LetStatisticsCatchUp(stats::KTStatModule& statistics) {
    auto done = std::make_shared<platform::UniqueHandle>(CreateEventW(nullptr, TRUE, FALSE, nullptr));
    if (!*done) return;
    statistics.PostTask(std::make_shared<stats::EasyTask0>(&statistics, [done] { SetEvent(done->get()); }));
    WaitForSingleObject(done->get(), kStatisticsCatchUpMs);
}

}  // namespace

int RunWindowed(HINSTANCE instance, int appId, bool passive) {
    if (!HandSkinPackageToToolkit(instance)) return platform::kExitNoWindow;
    BecomePerMonitorDpiAware();
    int exitCode = platform::kExitOk;
    bool curlStarted = false;
    std::shared_ptr<stats::KTStatModule> statistics = stats::KTStatModule::Instance();
    {
        ui::CDlgInstall window(&NotifyInstallFinished, passive);
        const bool created = window.Create(nullptr, L"", kSkinnedWindowStyle, WS_EX_WINDOWEDGE) != nullptr;
        // The statistics start once the window is on the screen: nothing reports before its
        // queue runs, and the first frame does not wait for libcurl's set-up (it loads the
        // network and security libraries). The worker posts from its own thread, so libcurl
        // is set up here, before any such thread exists (its lazy set-up is not thread-safe).
        curlStarted = curl_global_init(CURL_GLOBAL_ALL) == CURLE_OK;
        statistics->Init(appId, L"SOFTWARE\\ZUZeved", stats::kStatDispatchHost, L"");
        if (created) {
            toolkit::RunMessageLoop();
            toolkit::ServeLateCalls();
            exitCode = platform::FinalExitCode(window.ExitCode());
            platform::ArmExitDeadline(kExitDeadlineMs, exitCode);
        } else {
            KT_LOG("the installer window could not be created: {}", platform::WideToUtf8(window.LastError()));
            exitCode = platform::kExitNoWindow;
        }
    }

    toolkit::SetSkinPackage(nullptr);
    LetStatisticsCatchUp(*statistics);
    statistics->Uninit();
    if (curlStarted) curl_global_cleanup();
    return exitCode;
}

}  // namespace app
