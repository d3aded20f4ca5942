#include "uninstaller/uninstall_page.h"

#include <curl/curl.h>

#include "session/process_services.h"
#include "installer/windowed_run.h"
#include "platform/exit_codes.h"
#include "platform/exit_deadline.h"
#include "platform/kt_base_log.h"
#include "platform/text.h"
#include "toolkit/toolkit.h"
#include "uninstaller/dlg_uninstall.h"

namespace uninstall {

int RunUninstallPage(bool startPrompt, bool& uninstalled) {
    uninstalled = false;
    if (!app::HandSkinPackageToToolkit(GetModuleHandleW(nullptr))) return platform::kExitNoWindow;
    app::BecomePerMonitorDpiAware();
    // The feedback event posts from the worker thread: libcurl is set up once, here,
    // before that thread exists (its lazy set-up is not thread-safe).
    const bool curlStarted = curl_global_init(CURL_GLOBAL_ALL) == CURLE_OK;
    int exitCode = platform::kExitOk;
    {
        app::GdiplusSession gdiplus;  // the toolkit draws with GDI+
        CDlgUninstall window(startPrompt);
        if (window.Create(nullptr, L"", app::kSkinnedWindowStyle, WS_EX_WINDOWEDGE)) {
            toolkit::RunMessageLoop();
            toolkit::ServeLateCalls();
            platform::ArmExitDeadline(app::kExitDeadlineMs, exitCode);
            uninstalled = window.Uninstalled();
        } else {
            KT_LOG("the uninstaller window could not be created: {}", platform::WideToUtf8(window.LastError()));
            exitCode = platform::kExitNoWindow;
        }
    }
    toolkit::SetSkinPackage(nullptr);
    if (curlStarted) curl_global_cleanup();
    return exitCode;
}

}  // namespace uninstall
