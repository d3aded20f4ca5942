// The skinned window: creation from the skin, message routing, painting and presenting,
// timers, caption drag, DPI, tooltips, input methods and the screen-reader entry point.
#include "toolkit/window_impl_base.h"

#include <commctrl.h>
#include <imm.h>
#include <oleacc.h>

#include <algorithm>
#include <mutex>

#include "platform/debug_output.h"
#include "toolkit/accessible_object.h"
#include "toolkit/font_table.h"
#include "toolkit/gdiplus_include.h"
#include "toolkit/rich_edit.h"
#include "toolkit/shadow_window.h"

#ifndef WM_DPICHANGED
#define WM_DPICHANGED 0x02E0
#endif

namespace toolkit {

// The window's off-screen frame: a top-down 32-bit DIB section in a memory DC.
struct WindowImplBase::Frame {
    HDC dc = nullptr;
    HBITMAP bitmap = nullptr;
    HGDIOBJ old = nullptr;
    std::uint32_t* pixels = nullptr;
    SIZE size{};

    ~Frame() { Release(); }
    void Release() {
        if (dc) { SelectObject(dc, old); DeleteDC(dc); dc = nullptr; }
        if (bitmap) { DeleteObject(bitmap); bitmap = nullptr; }
        pixels = nullptr;
        size = SIZE{};
    }
    bool Ensure(SIZE want) {
        if (dc && want.cx == size.cx && want.cy == size.cy) return true;
        Release();
        if (want.cx <= 0 || want.cy <= 0) return false;
        BITMAPINFO bi{};
        bi.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
        bi.bmiHeader.biWidth = want.cx;
        bi.bmiHeader.biHeight = -want.cy;  // top-down
        bi.bmiHeader.biPlanes = 1;
        bi.bmiHeader.biBitCount = 32;
        bi.bmiHeader.biCompression = BI_RGB;
        void* bits = nullptr;
        bitmap = CreateDIBSection(nullptr, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
        if (!bitmap) return false;
        dc = CreateCompatibleDC(nullptr);
        old = SelectObject(dc, bitmap);
        pixels = static_cast<std::uint32_t*>(bits);
        size = want;
        return true;
    }
};

namespace {

std::mutex g_packageLock;
std::shared_ptr<const SkinPackage> g_package;
// Every live window of the toolkit, for DPI changes that apply to all of them. Windows live
// on the user-interface thread, which is the only one to touch this list.
std::vector<WindowImplBase*> g_windows;

UINT RenderMessage() {
    static const UINT message = RegisterWindowMessageW(L"Toolkit.RenderFrame");
    return message;
}

UINT AfterFirstFrameMessage() {
    static const UINT message = RegisterWindowMessageW(L"Toolkit.AfterFirstFrame");
    return message;
}

bool Pressed(int key) { return (GetKeyState(key) & 0x8000) != 0; }

POINT PointOf(LPARAM lParam) {
    return POINT{static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))};
}

COLORREF ToColorRef(std::uint32_t argb) {
    return RGB((argb >> 16) & 0xFF, (argb >> 8) & 0xFF, argb & 0xFF);
}

}  // namespace

void SetSkinPackage(std::shared_ptr<const SkinPackage> package) {
    std::lock_guard<std::mutex> hold(g_packageLock);
    g_package = std::move(package);
}

std::shared_ptr<const SkinPackage> GetSkinPackage() {
    std::lock_guard<std::mutex> hold(g_packageLock);
    return g_package;
}

int SnapDpi(int dpi) {
    if (dpi >= 192) return 192;
    if (dpi < 96) return dpi;
    static const int steps[] = {168, 144, 120, 96};
    for (int s : steps)
        if (dpi >= s) return s;
    return 96;
}

WindowImplBase::WindowImplBase() : frame_(std::make_unique<Frame>()) { g_windows.push_back(this); }

WindowImplBase::~WindowImplBase() {
    g_windows.erase(std::remove(g_windows.begin(), g_windows.end(), this), g_windows.end());
    // The controls go first, while the timer list they unregister from still exists.
    if (host_) host_->SetWindow(nullptr);
    if (accessibleTree_) accessibleTree_->host = nullptr;
    host_.reset();
    if (hwnd_) {
        SetWindowLongPtrW(hwnd_, GWLP_USERDATA, 0);
        DestroyWindow(hwnd_);
    }
    if (accessibleTree_) accessibleTree_->host = nullptr;
}

bool WindowImplBase::RegisterWindowClass() {
    HINSTANCE instance = GetModuleHandleW(nullptr);
    WNDCLASSEXW wc = {};
    wc.cbSize = sizeof wc;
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
    defaultIme_ = ImmAssociateContext(hwnd, nullptr);  // no input method until a text box has the focus
    RECT client{};
    GetClientRect(hwnd, &client);
    host_->Layout(SIZE{client.right, client.bottom});
    InitWindow();
    if (style & WS_VISIBLE) ShowWindow(true, true);
    return hwnd_;
}

void WindowImplBase::CreateToolTip() {
    INITCOMMONCONTROLSEX icc = {};
    icc.dwSize = sizeof icc;
    icc.dwICC = ICC_WIN95_CLASSES;
    InitCommonControlsEx(&icc);
    toolTip_ = CreateWindowExW(WS_EX_TOPMOST, TOOLTIPS_CLASSW, nullptr, WS_POPUP | TTS_NOPREFIX | TTS_ALWAYSTIP,
                               CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, hwnd_, nullptr,
                               GetModuleHandleW(nullptr), nullptr);
    if (!toolTip_) return;
    TTTOOLINFOW ti = {};
    ti.cbSize = sizeof ti;
    ti.uFlags = TTF_SUBCLASS;
    ti.hwnd = hwnd_;
    ti.uId = 1;
    ti.lpszText = const_cast<wchar_t*>(L"");
    GetClientRect(hwnd_, &ti.rect);
    SendMessageW(toolTip_, TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&ti));
    SendMessageW(toolTip_, TTM_SETTIPBKCOLOR, ToColorRef(host_->Window().toolTipBkColor), 0);
    SendMessageW(toolTip_, TTM_SETTIPTEXTCOLOR, ToColorRef(host_->Window().toolTipTextColor), 0);
}

void WindowImplBase::UpdateToolTip(POINT pt) {
    if (!toolTip_) return;
    Control* owner = host_->ToolTipAt(pt);
    if (owner == toolTipFor_) return;
    toolTipFor_ = owner;
    TTTOOLINFOW ti = {};
    ti.cbSize = sizeof ti;
    ti.hwnd = hwnd_;
    ti.uId = 1;
    GetClientRect(hwnd_, &ti.rect);
    std::wstring text = owner ? owner->ToolTip() : std::wstring();
    ti.lpszText = text.data();
    SendMessageW(toolTip_, TTM_POP, 0, 0);
    SendMessageW(toolTip_, TTM_NEWTOOLRECTW, 0, reinterpret_cast<LPARAM>(&ti));
    SendMessageW(toolTip_, TTM_UPDATETIPTEXTW, 0, reinterpret_cast<LPARAM>(&ti));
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
    Present();  // schedules the tooltip and the shadow
    // Wine hands a window's pixels to the display when its thread waits for messages; the
    // caller's work after this (the rest of the program's start) would hold the frame back
    // until its end. A wait for nothing, that does not wait, hands it over now.
    MsgWaitForMultipleObjectsEx(0, nullptr, 0, QS_ALLINPUT, 0);
}

void WindowImplBase::ScheduleAfterFirstFrame() {
    if (extras_ != Extras::kNotYet || !hwnd_ || !IsWindowVisible(hwnd_)) return;
    extras_ = Extras::kScheduled;
    PostMessageW(hwnd_, AfterFirstFrameMessage(), 0, 0);
}

// The tooltip (comctl32 is loaded for it) and the shadow (a second layered window of more
// than the window's size) cost as much as the first frame: they come after it.
void WindowImplBase::AfterFirstFrame() {
    if (extras_ == Extras::kMade) return;
    extras_ = Extras::kMade;
    CreateToolTip();
    UpdateShadow();
}

void WindowImplBase::CenterWindow() {
    if (!hwnd_) return;
    RECT rc{};
    GetWindowRect(hwnd_, &rc);
    RECT area{};
    HWND owner = GetWindow(hwnd_, GW_OWNER);
    if (owner && IsWindowVisible(owner)) {
        GetWindowRect(owner, &area);
    } else {
        MONITORINFO mi = {};
        mi.cbSize = sizeof mi;
        GetMonitorInfoW(MonitorFromWindow(hwnd_, MONITOR_DEFAULTTOPRIMARY), &mi);
        area = mi.rcWork;
    }
    int w = rc.right - rc.left, h = rc.bottom - rc.top;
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
    std::vector<WindowImplBase*> windows = g_windows;
    for (WindowImplBase* w : windows) w->SetDpi(dpi);
}

int WindowImplBase::MonitorDpiSnapped() const {
    HMONITOR monitor = MonitorFromWindow(hwnd_, MONITOR_DEFAULTTOPRIMARY);
    int dpi = 0;
    // Shcore is missing before Windows 8.1: look it up instead of linking it.
    if (HMODULE shcore = LoadLibraryExW(L"shcore.dll", nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32)) {
        using GetDpiForMonitorFn = HRESULT(WINAPI*)(HMONITOR, int, UINT*, UINT*);
        auto fn = reinterpret_cast<GetDpiForMonitorFn>(reinterpret_cast<void*>(GetProcAddress(shcore, "GetDpiForMonitor")));
        UINT x = 0, y = 0;
        if (fn && SUCCEEDED(fn(monitor, 0 /* MDT_EFFECTIVE_DPI */, &x, &y))) dpi = static_cast<int>(x);
        FreeLibrary(shcore);
    }
    if (dpi <= 0) {
        HDC screen = GetDC(nullptr);
        dpi = GetDeviceCaps(screen, LOGPIXELSX);
        ReleaseDC(nullptr, screen);
    }
    return SnapDpi(dpi);
}

bool WindowImplBase::RenderToBitmap(std::vector<std::uint32_t>& pixels, SIZE& size) {
    if (!host_) return false;
    host_->EnsureLayout();
    RECT client{};
    if (hwnd_) GetClientRect(hwnd_, &client);
    size = hwnd_ ? SIZE{client.right, client.bottom} : host_->ScaledWindowSize();
    if (size.cx <= 0 || size.cy <= 0) return false;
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
    if (!frame_->Ensure(size)) return;
    GdiFlush();
    host_->Render(frame_->pixels, size.cx, size.cy);
    if (GetWindowLongW(hwnd_, GWL_EXSTYLE) & WS_EX_LAYERED) {
        RECT rc{};
        GetWindowRect(hwnd_, &rc);
        POINT dst{rc.left, rc.top}, src{0, 0};
        BLENDFUNCTION blend{AC_SRC_OVER, 0, 255, AC_SRC_ALPHA};
        HDC screen = GetDC(nullptr);
        UpdateLayeredWindow(hwnd_, screen, &dst, &size, frame_->dc, &src, 0, &blend, ULW_ALPHA);
        ReleaseDC(nullptr, screen);
    } else {
        HDC dc = GetDC(hwnd_);
        BitBlt(dc, 0, 0, size.cx, size.cy, frame_->dc, 0, 0, SRCCOPY);
        ReleaseDC(hwnd_, dc);
    }
    ValidateRect(hwnd_, nullptr);
    ScheduleAfterFirstFrame();
}

void WindowImplBase::UpdateShadow() {
    if (!hwnd_ || !host_ || !host_->Window().shadow || extras_ != Extras::kMade) return;
    if (!shadow_) shadow_ = std::make_unique<ShadowWindow>();
    RECT rc{};
    GetWindowRect(hwnd_, &rc);
    bool visible = IsWindowVisible(hwnd_) && !IsIconic(hwnd_);
    shadow_->Update(hwnd_, rc, host_->ScalePercent(), visible);
}

void WindowImplBase::UpdateImeWindow() {
    if (!hwnd_ || !host_) return;
    auto* edit = dynamic_cast<RichEdit*>(host_->Focused());
    if (!edit) {
        ImmAssociateContext(hwnd_, nullptr);
        return;
    }
    ImmAssociateContext(hwnd_, defaultIme_);
    HIMC imc = ImmGetContext(hwnd_);
    if (!imc) return;
    RECT caret = edit->CaretRect();
    COMPOSITIONFORM cf{};
    cf.dwStyle = CFS_POINT;
    cf.ptCurrentPos = POINT{caret.left, caret.top};
    ImmSetCompositionWindow(imc, &cf);
    CANDIDATEFORM cand{};
    cand.dwIndex = 0;
    cand.dwStyle = CFS_EXCLUDE;
    cand.ptCurrentPos = POINT{caret.left, caret.bottom};
    cand.rcArea = caret;
    ImmSetCandidateWindow(imc, &cand);
    // The composition text looks like the box's own text.
    LOGFONTW lf{};
    Gdiplus::Font* font = host_->Fonts().Get(edit->Font(), host_->ScalePercent());
    HDC dc = GetDC(hwnd_);
    {
        Gdiplus::Graphics g(dc);
        if (font && font->GetLogFontW(&g, &lf) == Gdiplus::Ok) ImmSetCompositionFontW(imc, &lf);
    }
    ReleaseDC(hwnd_, dc);
    ImmReleaseContext(hwnd_, imc);
}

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
    if (!hwnd_ || renderPending_) return;
    renderPending_ = true;
    // One frame for any number of changes: drawn when the queue is next empty of input.
    InvalidateRect(hwnd_, nullptr, FALSE);
    PostMessageW(hwnd_, RenderMessage(), 0, 0);
}

bool WindowImplBase::OnSetTimer(Control* control, UINT id, UINT periodMs) {
    if (!hwnd_ || !control || id == 0) return false;
    auto it = std::find_if(timers_.begin(), timers_.end(),
                           [&](const TimerEntry& t) { return t.control == control && t.id == id; });
    UINT_PTR key = it != timers_.end() ? it->key : nextTimerKey_++;
    if (!::SetTimer(hwnd_, key, periodMs, nullptr)) return false;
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
    LONG child = control && control != host_->Root() ? -control->AccessibleId() : CHILDID_SELF;
    NotifyWinEvent(event, hwnd_, OBJID_CLIENT, child);
}

void WindowImplBase::OnDpiChanged(int dpi, const RECT* suggested) {
    SetDpi(SnapDpi(dpi));
    if (suggested && hwnd_)
        SetWindowPos(hwnd_, nullptr, suggested->left, suggested->top, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

LRESULT CALLBACK WindowImplBase::WindowProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    WindowImplBase* self;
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
        self->OnFinalMessage();
        return r;
    }
    return self->HandleMessage(msg, wParam, lParam);
}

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
            UpdateToolTip(pt);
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
        case WM_TIMER:
            OnTimerMessage(wParam);
            return 0;
        case WM_GETOBJECT:
            if (static_cast<LONG>(lParam) == static_cast<LONG>(OBJID_CLIENT) && accessibleTree_) {
                IAccessible* root = CreateAccessibleObject(accessibleTree_, 0);
                LRESULT result = LresultFromObject(IID_IAccessible, wParam, root);
                root->Release();
                return result;
            }
            break;
        case WM_SYSCOLORCHANGE:
        case WM_SETTINGCHANGE:  // high contrast switched on or off while the window is open
            if (host_) host_->SetContrast(ReadContrastTheme());
            break;
        case WM_DPICHANGED:
            OnDpiChanged(LOWORD(wParam), reinterpret_cast<RECT*>(lParam));
            return 0;
        case WM_DESTROY:
            for (const TimerEntry& t : timers_) ::KillTimer(hwnd_, t.key);
            timers_.clear();
            shadow_.reset();
            OnDestroy();
            break;
        default:
            break;
    }
    return DefWindowProcW(hwnd_, msg, wParam, lParam);
}

}  // namespace toolkit
