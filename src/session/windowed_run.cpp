// The windowed run. Nothing is installed or removed here: the page's buttons start the
// work, and the page's close ends this run.
#include "session/windowed_run.h"

#include <curl/curl.h>

#include <memory>
#include <string>

#include "platform/debug_output.h"
#include "platform/exit_codes.h"
#include "platform/exit_deadline.h"
#include "platform/kt_base_log.h"
#include "platform/own_resource.h"
#include "platform/run_outcome.h"
#include "platform/run_policy.h"
#include "platform/text.h"
#include "platform/unique_resource.h"
#include "session/process_services.h"
#include "session/staged_page.h"
#include "toolkit/toolkit.h"

namespace session {
namespace {

constexpr WORD kSkinResourceId = 249;
constexpr wchar_t kSkinResourceType[] = L"ZIP";
constexpr int kPerMonitorDpiAware = 2;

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
    // From the system folder only: Windows 7 has no shcore, and the search must not go on to
    // the program's folder.
    platform::UniqueModule shcore{LoadLibraryExW(L"shcore.dll", nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32)};
    if (!shcore) return;
    using SetAwareness = HRESULT(WINAPI*)(int);
    auto set = reinterpret_cast<SetAwareness>(
        reinterpret_cast<void*>(GetProcAddress(shcore.get(), "SetProcessDpiAwareness")));
    if (set) set(kPerMonitorDpiAware);
}

int RunWindowed(HINSTANCE instance, const WindowedRunSteps& steps,
                const std::function<void(const StagedPage&)>& done) {
    if (!HandSkinPackageToToolkit(instance)) return platform::kExitNoWindow;
    BecomePerMonitorDpiAware();
    int exitCode = platform::kExitOk;
    bool curlStarted = false;
    {
        session::GdiplusSession gdiplus;  // the toolkit draws with GDI+
        std::unique_ptr<StagedPage> page = steps.makePage();
        const bool created = page->Create(nullptr, L"", kSkinnedWindowStyle, WS_EX_WINDOWEDGE) != nullptr;
        // Once the page is on the screen: the first frame does not wait for libcurl's set-up
        // (it loads the network and security libraries). The workers post from their own
        // threads, so libcurl is set up here, before any such thread exists (its lazy
        // set-up is not thread-safe).
        curlStarted = curl_global_init(CURL_GLOBAL_ALL) == CURLE_OK;
        if (steps.afterShown) steps.afterShown();
        if (created) {
            // Every box of the scripts and of the page is the page's: modal, so nothing in
            // the page can be pressed while one is open.
            platform::SetBoxOwner(page->GetHWND());
            toolkit::RunMessageLoop();
            platform::SetBoxOwner(nullptr);
            toolkit::ServeLateCalls();
            exitCode = platform::FinalExitCode(page->ExitCode());
            platform::ArmExitDeadline(kExitDeadlineMs, exitCode);
            if (done) done(*page);
        } else {
            KT_LOG("the {} could not be created: {}", steps.what, platform::WideToUtf8(page->LastError()));
            exitCode = platform::kExitNoWindow;
        }
    }
    toolkit::SetSkinPackage(nullptr);
    if (steps.afterClosed) steps.afterClosed();
    if (curlStarted) curl_global_cleanup();
    return exitCode;
}

}  // namespace session
