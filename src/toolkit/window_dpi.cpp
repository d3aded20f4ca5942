// DPI: the monitor's value, and the skinned window rescaled to it, alone or with every
// window of the toolkit.
#include "toolkit/window_dpi.h"

#include <vector>

#include "platform/gdi_owners.h"
#include "platform/unique_resource.h"
#include "toolkit/window_impl_base.h"

namespace toolkit {

int SnapDpi(int dpi) {
    if (dpi >= 192) return 192;
    if (dpi < 96) return dpi;
    static const int steps[] = {168, 144, 120, 96};
    for (int s : steps)
        if (dpi >= s) return s;
    return 96;
}

int MonitorDpi(HWND window) {
    HMONITOR monitor = MonitorFromWindow(window, MONITOR_DEFAULTTOPRIMARY);
    int dpi = 0;
    // Shcore is missing before Windows 8.1: look it up instead of linking it.
    if (platform::UniqueModule shcore{LoadLibraryExW(L"shcore.dll", nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32)}) {
        using GetDpiForMonitorFn = HRESULT(WINAPI*)(HMONITOR, int, UINT*, UINT*);
        auto fn = reinterpret_cast<GetDpiForMonitorFn>(
            reinterpret_cast<void*>(GetProcAddress(shcore.get(), "GetDpiForMonitor")));
        UINT x = 0, y = 0;
        if (fn && SUCCEEDED(fn(monitor, 0 /* MDT_EFFECTIVE_DPI */, &x, &y))) dpi = static_cast<int>(x);
    }
    if (dpi <= 0) {
        platform::WindowDC screen(nullptr);
        dpi = GetDeviceCaps(screen.get(), LOGPIXELSX);
    }
    return dpi;
}

// Every live window of the toolkit, for DPI changes that apply to all of them. Windows live
// on the user-interface thread, which is the only one to touch this list.
std::vector<WindowImplBase*>& WindowImplBase::LiveWindows() {
    static std::vector<WindowImplBase*> windows;
    return windows;
}

int WindowImplBase::GetDpi() const { return host_ ? host_->Dpi() : 96; }

void WindowImplBase::SetDpi(int dpi) {
    if (!host_ || dpi <= 0) return;
    int before = host_->ScalePercent();
    host_->SetDpi(dpi);
    if (!hwnd_ || host_->ScalePercent() == before) return;
    RECT rc{};
    GetWindowRect(hwnd_, &rc);
    SIZE size = host_->ScaledWindowSize();
    SetWindowPos(hwnd_, nullptr, 0, 0, size.cx, size.cy, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    RECT client{};
    GetClientRect(hwnd_, &client);
    host_->Layout(SIZE{client.right, client.bottom});
    if (IsWindowVisible(hwnd_)) Present();  // a hidden window draws its first frame when shown
}

void WindowImplBase::SetAllWindowsDpi(int dpi) {
    std::vector<WindowImplBase*> windows = LiveWindows();
    for (WindowImplBase* w : windows) w->SetDpi(dpi);
}

int WindowImplBase::MonitorDpiSnapped() const { return SnapDpi(MonitorDpi(hwnd_)); }

void WindowImplBase::OnDpiChanged(int dpi, const RECT* suggested) {
    SetDpi(SnapDpi(dpi));
    if (suggested && hwnd_)
        SetWindowPos(hwnd_, nullptr, suggested->left, suggested->top, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

}  // namespace toolkit
