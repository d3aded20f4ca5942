// The skinned window's service messages: what it posts to itself (a frame to draw, a screen
// reader's action, the extras after the first frame), the controls' timers, the screen
// reader's request for the window's tree, and the window's end.
#include "toolkit/window_impl_base.h"

#include <oleacc.h>

#include "platform/com_support.h"
#include "toolkit/accessible_object.h"
#include "toolkit/shadow_window.h"
#include "toolkit/window_messages.h"

namespace toolkit {

std::optional<LRESULT> WindowImplBase::OnQueuedMessage(UINT msg, WPARAM wParam, LPARAM) {
    if (msg == RenderMessage()) {
        if (renderPending_) Present();
        return 0;
    }
    if (msg == DefaultActionMessage()) {
        RunDefaultAction(static_cast<int>(wParam));
        return 0;
    }
    if (msg == AfterFirstFrameMessage()) {
        AfterFirstFrame();
        return 0;
    }
    if (msg == WM_TIMER) {
        OnTimerMessage(wParam);
        return 0;
    }
    return std::nullopt;
}

std::optional<LRESULT> WindowImplBase::OnServiceMessage(UINT msg, WPARAM wParam, LPARAM lParam) {
    switch (msg) {
        case WM_GETOBJECT:
            if (static_cast<LONG>(lParam) == static_cast<LONG>(OBJID_CLIENT) && accessibleTree_) {
                platform::ComRef<IAccessible> root(CreateAccessibleObject(accessibleTree_, 0));
                return LresultFromObject(IID_IAccessible, wParam, root.get());
            }
            break;
        case WM_DESTROY:
            for (const TimerEntry& t : timers_) ::KillTimer(hwnd_, t.key);
            timers_.clear();
            shadow_.reset();
            OnDestroy();
            break;
        default:
            break;
    }
    return std::nullopt;
}

}  // namespace toolkit
