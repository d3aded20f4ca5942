#include "uninstall/uninstall_page.h"

#include <curl/curl.h>

#include "app/process_services.h"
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

// How long the thread goes on serving calls after its window closed: until none came for
// kQuietMs, and never longer than kLateCallsMaxMs.
constexpr DWORD kQuietMs = 250;
constexpr DWORD kLateCallsMaxMs = 3000;

void Dispatch(MSG& message) {
    TranslateMessage(&message);
    DispatchMessageW(&message);
}

void RunMessageLoop() {
    MSG message;
    while (GetMessageW(&message, nullptr, 0, 0) > 0) Dispatch(message);
}

// A screen reader may still be releasing the page's accessible objects when it closes;
// those calls reach this (single-threaded apartment) thread as messages. Windows' own
// CoUninitialize serves such calls while it waits for them; under Wine an uninstaller was
// seen to stay in the apartment's end after its page closed. Serve what comes in until it
// has been quiet for a moment, before COM ends.
void ServeLateCalls() {
    const DWORD start = GetTickCount();
    DWORD lastCall = start;
    while (GetTickCount() - lastCall < kQuietMs && GetTickCount() - start < kLateCallsMaxMs) {
        MSG message;
        if (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
            if (message.message != WM_QUIT) Dispatch(message);
            lastCall = GetTickCount();
            continue;
        }
        MsgWaitForMultipleObjects(0, nullptr, FALSE, kQuietMs, QS_ALLINPUT);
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
        app::GdiplusSession gdiplus;  // the toolkit draws with GDI+
        CDlgUninstall window(startPrompt);
        if (window.Create(nullptr, L"", kWindowStyle, WS_EX_WINDOWEDGE)) {
            RunMessageLoop();
            ServeLateCalls();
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
