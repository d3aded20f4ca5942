// The skinned window's input messages: the pointer (hover, press, release, with capture
// while pressed) and the keyboard (keys, characters, focus and the input method's start),
// routed to the controls.
#include "toolkit/window_impl_base.h"

#include "toolkit/window_messages.h"

namespace toolkit {
namespace {

bool Pressed(int key) { return (GetKeyState(key) & 0x8000) != 0; }

}  // namespace

std::optional<LRESULT> WindowImplBase::OnPointerMessage(UINT msg, WPARAM, LPARAM lParam) {
    switch (msg) {
        case WM_MOUSEMOVE: {
            if (!tracking_) {
                TRACKMOUSEEVENT tme = {};
                tme.cbSize = sizeof tme;
                tme.dwFlags = TME_LEAVE;
                tme.hwndTrack = hwnd_;
                tracking_ = TrackMouseEvent(&tme) != FALSE;
            }
            POINT pt = PointOf(lParam);
            if (host_) host_->MouseMove(pt);
            toolTip_.Follow(hwnd_, host_.get(), pt);
            return 0;
        }
        case WM_MOUSELEAVE:
            tracking_ = false;
            if (host_) host_->MouseLeave();
            return 0;
        case WM_LBUTTONDOWN:
        case WM_LBUTTONDBLCLK:
            SetFocus(hwnd_);
            SetCapture(hwnd_);
            if (host_) host_->MouseDown(PointOf(lParam));
            return 0;
        case WM_LBUTTONUP:
            if (GetCapture() == hwnd_) ReleaseCapture();
            if (host_) host_->MouseUp(PointOf(lParam));
            return 0;
        default:
            break;
    }
    return std::nullopt;
}

std::optional<LRESULT> WindowImplBase::OnKeyboardMessage(UINT msg, WPARAM wParam, LPARAM) {
    switch (msg) {
        case WM_KEYDOWN:
            if (host_ && host_->KeyDown(wParam, Pressed(VK_SHIFT), Pressed(VK_CONTROL))) return 0;
            break;
        case WM_CHAR:
            if (host_ && host_->Char(wParam)) return 0;
            break;
        case WM_GETDLGCODE:
            return DLGC_WANTALLKEYS | DLGC_WANTCHARS;
        case WM_SETFOCUS:
        case WM_KILLFOCUS:
            if (host_ && host_->Focused()) host_->Focused()->Invalidate();
            break;
        case WM_IME_STARTCOMPOSITION:
            UpdateImeWindow();
            break;
        default:
            break;
    }
    return std::nullopt;
}

}  // namespace toolkit
