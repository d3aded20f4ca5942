/*
 * Counts messages sent to a window of the test process while the test's own thread is busy. The
 * constructor starts the thread and waits until Loop has published the handle, and Argument passes
 * that handle on as decimal text. The counters are atomics because Proc writes them on the
 * window's thread.
 */
#include "install_listener.h"
#include "wait_until.h"

namespace testsupport {
namespace {
const UINT kInstallFinished = 3014;
}

InstallListener::InstallListener() {
    thread_ = std::thread([this] { Loop(); });
    WaitUntil([&] { return window_.load() != nullptr; }, INFINITE, 5);
}

InstallListener::~InstallListener() {
    PostMessageW(window_.load(), WM_CLOSE, 0, 0);
    thread_.join();
}

std::wstring InstallListener::Argument() const {
    return L"/InstallListenWnd " + std::to_wstring(reinterpret_cast<ULONG_PTR>(window_.load()));
}

LRESULT CALLBACK InstallListener::Proc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    auto* self = reinterpret_cast<InstallListener*>(GetWindowLongPtrW(window, GWLP_USERDATA));
    if (message == kInstallFinished && self) {
        ++self->received_;
        if (wParam != 0 || lParam != 0) self->allZero_ = false;
        return 0;
    }
    // The destructor's WM_CLOSE leads here through DefWindowProcW; the quit message ends Loop, so
    // the join can return.
    if (message == WM_DESTROY) PostQuitMessage(0);
    return DefWindowProcW(window, message, wParam, lParam);
}

// A message-only window on a thread of its own, so it answers while the test waits for the
// installer.
void InstallListener::Loop() {
    WNDCLASSW wc = {};
    wc.lpfnWndProc = Proc;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.lpszClassName = L"InstallTestListener";
    RegisterClassW(&wc);
    HWND window = CreateWindowExW(0, wc.lpszClassName, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                                  wc.hInstance, nullptr);
    // Set before window_ is published, so a handle given out already leads to this object.
    // Messages during creation find null.
    SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
    window_ = window;
    MSG msg;
    while (GetMessageW(&msg, nullptr, 0, 0) > 0) DispatchMessageW(&msg);
}

}  // namespace testsupport
