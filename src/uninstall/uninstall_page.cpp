#include "uninstall/uninstall_page.h"

#include <curl/curl.h>

#include "app/windowed_run.h"
#include "platform/exit_codes.h"
#include "platform/kt_base_log.h"
#include "platform/text.h"
#include "toolkit/toolkit.h"
#include "uninstall/dlg_uninstall.h"

namespace uninstall {
namespace {

// WS_POPUP | WS_VISIBLE | WS_CLIPSIBLINGS | WS_CLIPCHILDREN | WS_CAPTION | WS_SYSMENU, as
// the installer's window.
constexpr DWORD kWindowStyle = 0x96C80000;

void RunMessageLoop() {
    MSG message;
    while (GetMessageW(&message, nullptr, 0, 0) > 0) {
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
}

}  // namespace

int RunUninstallPage(bool startPrompt, bool& uninstalled) {
    uninstalled = false;
    if (!app::HandSkinPackageToToolkit(GetModuleHandleW(nullptr))) return platform::kExitNoWindow;
    app::BecomePerMonitorDpiAware();
    // The feedback event posts from the worker thread: libcurl is set up once, here,
    // before that thread exists (its lazy set-up is not thread-safe).
    const bool curlStarted = curl_global_init(CURL_GLOBAL_ALL) == CURLE_OK;
    int exitCode = platform::kExitOk;
    {
        CDlgUninstall window(startPrompt);
        if (window.Create(nullptr, L"", kWindowStyle, WS_EX_WINDOWEDGE)) {
            RunMessageLoop();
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
