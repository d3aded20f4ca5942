// The skinned window: creation from the skin, showing and presenting its frame, the
// extras after the first frame, timers, notifications, and the routing of its messages to
// the handlers of each kind.
#include "toolkit/window_impl_base.h"

#include <oleacc.h>

#include <algorithm>
#include <mutex>

#include "platform/debug_output.h"
#include "toolkit/accessible_object.h"
#include "toolkit/shadow_window.h"
#include "toolkit/window_messages.h"

namespace toolkit {

namespace {

std::mutex g_packageLock;
std::shared_ptr<const SkinPackage> g_package;

}  // namespace

void SetSkinPackage(std::shared_ptr<const SkinPackage> package) {
    std::lock_guard<std::mutex> hold(g_packageLock);
    g_package = std::move(package);
}

// Returns a shared pointer of its own to the caller, so a package in use stays alive when
// SetSkinPackage replaces it.
std::shared_ptr<const SkinPackage> GetSkinPackage() {
    std::lock_guard<std::mutex> hold(g_packageLock);
    return g_package;
}

WindowImplBase::WindowImplBase() { LiveWindows().push_back(this); }

WindowImplBase::~WindowImplBase() {
    std::vector<WindowImplBase*>& windows = LiveWindows();
    windows.erase(std::remove(windows.begin(), windows.end(), this), windows.end());
    // The controls go first, while the timer list they unregister from still exists.
    if (host_) host_->SetWindow(nullptr);
    if (accessibleTree_) accessibleTree_->host = nullptr;
    host_.reset();
    if (hwnd_) {
        SetWindowLongPtrW(hwnd_, GWLP_USERDATA, 0);
        DestroyWindow(hwnd_);
    }
}

bool WindowImplBase::RegisterWindowClass() {
    HINSTANCE instance = GetModuleHandleW(nullptr);
    WNDCLASSEXW wc = {};
    wc.cbSize = sizeof wc;
    // Windows with the same class name share one registration, so the class style of the first one
    // created holds for the later ones. WindowProc can serve them all because it finds the object
    // through the window's user data.
    if (GetClassInfoExW(instance, GetWindowClassName(), &wc)) return true;
    wc = WNDCLASSEXW{};
    wc.cbSize = sizeof wc;
    wc.style = GetClassStyle();
    wc.lpfnWndProc = &WindowImplBase::WindowProc;
    wc.hInstance = instance;
    wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    wc.lpszClassName = GetWindowClassName();
    return RegisterClassExW(&wc) != 0;
}

HWND WindowImplBase::Create(HWND parent, const wchar_t* title, DWORD style, DWORD exStyle, int x, int y, int width,
                            int height) {
    lastError_.clear();
    std::shared_ptr<const SkinPackage> package = GetSkinPackage();
    if (!package) {
        lastError_ = L"no skin package was handed to the toolkit";
        platform::DebugLine(L"window not created: %s\r\n", lastError_.c_str());
        return nullptr;
    }
    SkinModel model;
    if (!LoadSkinModel(*package, GetSkinFile(), model, &lastError_)) return nullptr;
    host_ = std::make_unique<ControlHost>(model, package);
    host_->SetWindow(this);
    host_->SetContrast(ReadContrastTheme());
    accessibleTree_ = std::make_shared<AccessibleTree>();
    accessibleTree_->host = host_.get();

    if (!RegisterWindowClass()) {
        lastError_ = L"the window class cannot be registered";
        platform::DebugLine(L"window not created: %s\r\n", lastError_.c_str());
        return nullptr;
    }
    SIZE size = host_->ScaledWindowSize();
    if (width <= 0 || height <= 0) { width = size.cx; height = size.cy; }
    if (host_->Window().layered) exStyle |= WS_EX_LAYERED;
    HWND hwnd = CreateWindowExW(exStyle, GetWindowClassName(), title, style & ~WS_VISIBLE, x, y, width, height, parent,
                                nullptr, GetModuleHandleW(nullptr), this);
    if (!hwnd) {
        lastError_ = L"CreateWindowEx failed (error " + std::to_wstring(GetLastError()) + L")";
        platform::DebugLine(L"window not created: %s\r\n", lastError_.c_str());
        return nullptr;
    }
    accessibleTree_->hwnd = hwnd;
    ime_.Attach(hwnd);
    RECT client{};
    GetClientRect(hwnd, &client);
    host_->Layout(SIZE{client.right, client.bottom});
    InitWindow();
    if (style & WS_VISIBLE) ShowWindow(true, true);
    return hwnd_;
}

void WindowImplBase::ShowWindow(bool show, bool takeFocus) {
    if (!hwnd_) return;
    // The frame is drawn once, here, right after the window is shown. A layered window stays
    // invisible until its first UpdateLayeredWindow, so nothing empty is seen meanwhile; and
    // under Wine a frame given to a window that is not yet mapped is copied to the display
    // again when it is, which made the other order slower by 4 to 10 ms.
    frameFollowsShow_ = show;
    ::ShowWindow(hwnd_, show ? (takeFocus ? SW_SHOWNORMAL : SW_SHOWNOACTIVATE) : SW_HIDE);
    frameFollowsShow_ = false;
    if (!show) return;
    // Present also clears renderPending_, so a render message posted while the window was being
    // shown finds nothing left to do.
    Present();  // schedules the tooltip and the shadow
    // Wine hands a window's pixels to the display when its thread waits for messages; the
    // caller's work after this (the rest of the program's start) would hold the frame back
    // until its end. A wait for nothing, that does not wait, hands it over now.
    MsgWaitForMultipleObjectsEx(0, nullptr, 0, QS_ALLINPUT, 0);
}

void WindowImplBase::ScheduleAfterFirstFrame() {
    // Present calls this after every frame; the state lets only the first frame of a visible
    // window post the message. The state moves from kNotYet to kScheduled to kMade and does not go
    // back here.
    if (extras_ != Extras::kNotYet || !hwnd_ || !IsWindowVisible(hwnd_)) return;
    extras_ = Extras::kScheduled;
    PostMessageW(hwnd_, AfterFirstFrameMessage(), 0, 0);
}

// The tooltip (comctl32 is loaded for it) and the shadow (a second layered window of more
// than the window's size) cost as much as the first frame: they come after it.
void WindowImplBase::AfterFirstFrame() {
    if (extras_ == Extras::kMade) return;
    extras_ = Extras::kMade;
    toolTip_.Create(hwnd_, host_->Window().toolTipBkColor, host_->Window().toolTipTextColor);
    UpdateShadow();
}

void WindowImplBase::CenterWindow() {
    if (!hwnd_) return;
    RECT rc{};
    GetWindowRect(hwnd_, &rc);
    RECT area{};
    HWND owner = GetWindow(hwnd_, GW_OWNER);
    // Centres over a visible owner; a hidden one would give a meaningless place, so the work area
    // of the monitor is used instead.
    if (owner && IsWindowVisible(owner)) {
        GetWindowRect(owner, &area);
    } else {
        MONITORINFO mi = {};
        mi.cbSize = sizeof mi;
        GetMonitorInfoW(MonitorFromWindow(hwnd_, MONITOR_DEFAULTTOPRIMARY), &mi);
        area = mi.rcWork;
    }
    int w = rc.right - rc.left, h = rc.bottom - rc.top;
    // In an area 1920 wide, a window of 800 starts 560 from its left edge. A window wider than the
    // area gets a negative offset and sticks out equally on both sides.
    int x = area.left + (area.right - area.left - w) / 2;
    int y = area.top + (area.bottom - area.top - h) / 2;
    SetWindowPos(hwnd_, nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void WindowImplBase::SetIconsFromResource(WORD iconId) {
    HINSTANCE module = GetModuleHandleW(nullptr);
    // Shared icons belong to the system's cache: nothing to destroy.
    auto load = [module, iconId](int widthMetric, int heightMetric) {
        return reinterpret_cast<LPARAM>(LoadImageW(module, MAKEINTRESOURCEW(iconId), IMAGE_ICON,
                                                   GetSystemMetrics(widthMetric), GetSystemMetrics(heightMetric),
                                                   LR_SHARED));
    };
    SendMessageW(hwnd_, WM_SETICON, ICON_BIG, load(SM_CXICON, SM_CYICON));
    SendMessageW(hwnd_, WM_SETICON, ICON_SMALL, load(SM_CXSMICON, SM_CYSMICON));
}

void WindowImplBase::Close(UINT code) {
    // Posted, not sent, so that a click handler can call this and still return through its control
    // before the window goes. The code travels in wParam, where MessageHook can read it.
    if (hwnd_) PostMessageW(hwnd_, WM_CLOSE, code, 0);
}

Control* WindowImplBase::FindControl(std::wstring_view name) const {
    return host_ ? host_->FindControl(name) : nullptr;
}

Control* WindowImplBase::FindSubControl(Container* parent, std::wstring_view name) {
    return parent ? parent->FindControl(name) : nullptr;
}

std::vector<Control*> WindowImplBase::FindSubControlsByClass(Container* parent, std::wstring_view className) {
    return parent ? parent->FindControlsOfClass(className) : std::vector<Control*>{};
}

// Draws into the caller's buffer without touching the screen or the frame. It needs a host but no
// window: without one, the picture has the size the skin asks for at the current scale.
bool WindowImplBase::RenderToBitmap(std::vector<std::uint32_t>& pixels, SIZE& size) {
    if (!host_) return false;
    host_->EnsureLayout();
    RECT client{};
    if (hwnd_) GetClientRect(hwnd_, &client);
    size = hwnd_ ? SIZE{client.right, client.bottom} : host_->ScaledWindowSize();
    if (size.cx <= 0 || size.cy <= 0) return false;
    // Widened before multiplying, so the product is not formed in int. The buffer starts as zeros,
    // that is, fully transparent.
    pixels.assign(static_cast<std::size_t>(size.cx) * size.cy, 0);
    host_->Render(pixels.data(), size.cx, size.cy);
    return true;
}

void WindowImplBase::Present() {
    renderPending_ = false;
    if (!hwnd_ || !host_) return;
    RECT client{};
    GetClientRect(hwnd_, &client);
    SIZE size{client.right, client.bottom};
    if (!frame_.Ensure(size)) return;
    GdiFlush();
    host_->Render(frame_.Pixels(), size.cx, size.cy);
    if (GetWindowLongW(hwnd_, GWL_EXSTYLE) & WS_EX_LAYERED) {
        RECT rc{};
        GetWindowRect(hwnd_, &rc);
        POINT dst{rc.left, rc.top};
        frame_.PresentLayered(hwnd_, &dst);
    } else {
        frame_.PresentOpaque(hwnd_);
    }
    ValidateRect(hwnd_, nullptr);
    ScheduleAfterFirstFrame();
}

void WindowImplBase::UpdateShadow() {
    if (!hwnd_ || !host_ || !host_->Window().shadow || extras_ != Extras::kMade) return;
    if (!shadow_) shadow_ = std::make_unique<ShadowWindow>();
    RECT rc{};
    GetWindowRect(hwnd_, &rc);
    // A minimised window still counts as visible to Windows, so it is tested separately; otherwise
    // its shadow would stay on the desktop.
    bool visible = IsWindowVisible(hwnd_) && !IsIconic(hwnd_);
    shadow_->Update(hwnd_, rc, host_->ScalePercent(), visible);
}

void WindowImplBase::UpdateImeWindow() {
    if (hwnd_ && host_) ime_.Follow(hwnd_, *host_);
}

// An override should pass on what it does not handle, since OnTimer and the standard caption
// buttons are reached from here.
void WindowImplBase::Notify(const Notification& n) {
    if (n.type == L"timer") {
        OnTimer(n);
        return;
    }
    if (n.type != L"click" || !n.sender || !hwnd_) return;
    const std::wstring& name = n.sender->Name();
    if (name == L"closebtn") Close(IDCANCEL);
    else if (name == L"minbtn") SendMessageW(hwnd_, WM_SYSCOMMAND, SC_MINIMIZE, 0);
    else if (name == L"maxbtn") SendMessageW(hwnd_, WM_SYSCOMMAND, SC_MAXIMIZE, 0);
    else if (name == L"restorebtn") SendMessageW(hwnd_, WM_SYSCOMMAND, SC_RESTORE, 0);
}

LRESULT WindowImplBase::MessageHook(UINT, WPARAM, LPARAM, bool& handled) {
    handled = false;
    return 0;
}

LRESULT WindowImplBase::HandleCustomMessage(UINT, WPARAM, LPARAM, bool& handled) {
    handled = false;
    return 0;
}

void WindowImplBase::OnNotify(const Notification& n) { Notify(n); }

void WindowImplBase::OnInvalidate(const RECT&) {
    // A request while a frame is pending adds nothing, as Present draws the whole window anyway.
    // Both WM_PAINT and the posted message lead there; whichever comes first settles the other.
    if (!hwnd_ || renderPending_) return;
    renderPending_ = true;
    // One frame for any number of changes: drawn when the queue is next empty of input.
    InvalidateRect(hwnd_, nullptr, FALSE);
    PostMessageW(hwnd_, RenderMessage(), 0, 0);
}

// Two controls may use the same id, so each pair of control and id gets a key of its own for the
// window's timer. Setting a pair again reuses its key, which makes Windows replace the period. Id
// 0 is refused because OnKillTimer reads it as "all timers of this control".
bool WindowImplBase::OnSetTimer(Control* control, UINT id, UINT periodMs) {
    if (!hwnd_ || !control || id == 0) return false;
    auto it = std::find_if(timers_.begin(), timers_.end(),
                           [&](const TimerEntry& t) { return t.control == control && t.id == id; });
    UINT_PTR key = it != timers_.end() ? it->key : nextTimerKey_++;
    if (!::SetTimer(hwnd_, key, periodMs, nullptr)) return false;
    // Recorded only once Windows has accepted the timer, so a failure leaves no entry behind.
    if (it == timers_.end()) timers_.push_back(TimerEntry{control, id, key});
    return true;
}

void WindowImplBase::OnKillTimer(Control* control, UINT id) {
    for (auto it = timers_.begin(); it != timers_.end();) {
        if (it->control == control && (id == 0 || it->id == id)) {
            if (hwnd_) ::KillTimer(hwnd_, it->key);
            it = timers_.erase(it);
        } else {
            ++it;
        }
    }
}

void WindowImplBase::OnTimerMessage(UINT_PTR key) {
    auto it = std::find_if(timers_.begin(), timers_.end(), [&](const TimerEntry& t) { return t.key == key; });
    // A WM_TIMER already in the queue can still arrive after KillTimer. Its key is then gone from
    // the list, and since new timers take new keys, it cannot be mistaken for another one.
    if (it == timers_.end()) return;
    Notify(Notification{L"timer", it->control, it->id, 0});
}

void WindowImplBase::OnFocusChanged(Control*) { UpdateImeWindow(); }

// A screen reader's default action, now that it arrives: the control may have gone, been
// hidden or disabled since it was asked for.
void WindowImplBase::RunDefaultAction(int accessibleId) {
    Control* control = host_ ? host_->ControlByAccessibleId(accessibleId) : nullptr;
    if (control && control->IsShown() && control->IsEnabled()) control->DoDefaultAction();
}

void WindowImplBase::OnAccessibleEvent(DWORD event, Control* control) {
    if (!hwnd_) return;
    // Controls are reported under negative child ids, so a control with id 7 is sent as -7. The
    // root, or no control, stands for the window itself.
    LONG child = control && control != host_->Root() ? -control->AccessibleId() : CHILDID_SELF;
    NotifyWinEvent(event, hwnd_, OBJID_CLIENT, child);
}

LRESULT CALLBACK WindowImplBase::WindowProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    WindowImplBase* self;
    // The first message to carry the object. It must be stored here, hwnd_ included, before any
    // handler runs; messages that come earlier find no object and get the default treatment.
    if (msg == WM_NCCREATE) {
        self = static_cast<WindowImplBase*>(reinterpret_cast<CREATESTRUCTW*>(lParam)->lpCreateParams);
        self->hwnd_ = hwnd;
        SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(self));
    } else {
        self = reinterpret_cast<WindowImplBase*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
    }
    if (!self) return DefWindowProcW(hwnd, msg, wParam, lParam);
    if (msg == WM_NCDESTROY) {
        LRESULT r = DefWindowProcW(hwnd, msg, wParam, lParam);
        SetWindowLongPtrW(hwnd, GWLP_USERDATA, 0);
        self->hwnd_ = nullptr;
        if (self->accessibleTree_) self->accessibleTree_->hwnd = nullptr;
        // Called last: after it only the local result is used, so an override may delete the
        // object here. WM_NCDESTROY does not pass through MessageHook.
        self->OnFinalMessage();
        return r;
    }
    return self->HandleMessage(msg, wParam, lParam);
}

// MessageHook sees a message first and can stop it. Private messages then go to
// HandleCustomMessage, except the toolkit's own, which an override there could otherwise swallow.
// What remains goes to DefaultHandling.
LRESULT WindowImplBase::HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam) {
    bool handled = false;
    LRESULT r = MessageHook(msg, wParam, lParam, handled);
    if (handled) return r;
    if (msg >= WM_USER && msg != RenderMessage() && msg != DefaultActionMessage() && msg != AfterFirstFrameMessage()) {
        r = HandleCustomMessage(msg, wParam, lParam, handled);
        if (handled) return r;
    }
    return DefaultHandling(msg, wParam, lParam);
}

LRESULT WindowImplBase::DefaultHandling(UINT msg, WPARAM wParam, LPARAM lParam) {
    using Handler = std::optional<LRESULT> (WindowImplBase::*)(UINT, WPARAM, LPARAM);
    static constexpr Handler kinds[] = {&WindowImplBase::OnQueuedMessage, &WindowImplBase::OnFrameMessage,
                                        &WindowImplBase::OnPointerMessage, &WindowImplBase::OnKeyboardMessage,
                                        &WindowImplBase::OnServiceMessage};
    for (Handler kind : kinds)
        if (std::optional<LRESULT> result = (this->*kind)(msg, wParam, lParam)) return *result;
    return DefWindowProcW(hwnd_, msg, wParam, lParam);
}

}  // namespace toolkit
