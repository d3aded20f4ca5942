// The skinned window's frame messages: the non-client area (there is none: the skin draws it
// all, and its caption drags), painting, size and position, showing, the monitor's DPI, and
// the system colours (high contrast switched while the window is open).
#include "toolkit/window_impl_base.h"

#include "toolkit/contrast_theme.h"
#include "toolkit/shadow_window.h"
#include "toolkit/skin_values.h"
#include "toolkit/window_messages.h"

#ifndef WM_DPICHANGED
#define WM_DPICHANGED 0x02E0
#endif

namespace toolkit {

std::optional<LRESULT> WindowImplBase::OnFrameMessage(UINT msg, WPARAM wParam, LPARAM lParam) {
    switch (msg) {
        case WM_NCCALCSIZE:
            // The skin draws the whole window, whatever frame its style asks Windows for (a
            // caption and a system menu make the taskbar and Alt+F4 treat it as a normal
            // window): the client area is the window rectangle, at creation too (wParam 0).
            return 0;
        case WM_NCACTIVATE:
            return TRUE;  // no frame to redraw
        case WM_NCHITTEST: {
            POINT pt = PointOf(lParam);
            ScreenToClient(hwnd_, &pt);
            return host_ && host_->IsCaption(pt) ? HTCAPTION : HTCLIENT;
        }
        case WM_ERASEBKGND:
            return 1;
        case WM_PAINT: {
            PAINTSTRUCT ps;
            BeginPaint(hwnd_, &ps);
            EndPaint(hwnd_, &ps);
            Present();
            return 0;
        }
        case WM_SIZE:
            if (host_ && wParam != SIZE_MINIMIZED) {
                host_->Layout(SIZE{LOWORD(lParam), HIWORD(lParam)});
                OnInvalidate(RECT{});
            }
            UpdateShadow();
            break;
        case WM_WINDOWPOSCHANGED:
            UpdateShadow();
            break;
        case WM_SHOWWINDOW:
            if (shadow_ && !wParam) shadow_->Update(hwnd_, RECT{}, 100, false);
            if (wParam && !frameFollowsShow_) PostMessageW(hwnd_, RenderMessage(), 0, 0), renderPending_ = true;
            break;
        case WM_GETMINMAXINFO:
            if (host_) {
                auto* mmi = reinterpret_cast<MINMAXINFO*>(lParam);
                SIZE min = host_->Window().minSize;
                if (min.cx > 0) mmi->ptMinTrackSize.x = ScaleValue(min.cx, host_->ScalePercent());
                if (min.cy > 0) mmi->ptMinTrackSize.y = ScaleValue(min.cy, host_->ScalePercent());
            }
            break;
        case WM_SYSCOLORCHANGE:
        case WM_SETTINGCHANGE:  // high contrast switched on or off while the window is open
            if (host_) host_->SetContrast(ReadContrastTheme());
            break;
        case WM_DPICHANGED:
            OnDpiChanged(LOWORD(wParam), reinterpret_cast<RECT*>(lParam));
            return 0;
        default:
            break;
    }
    return std::nullopt;
}

}  // namespace toolkit
