// The skinned window as people use it, under Xvfb with real input (SendInput): clicks and
// notifications, the keyboard alone (Tab order, Space, Enter, typing, the clipboard with a
// Chinese path), timers, the caption, minimise, DPI changes and centring; screen readers'
// default actions; the client area under a captioned style.
#include <gtest/gtest.h>

#include <windows.h>

#include <commctrl.h>
#include <oleacc.h>

#include <atomic>
#include <functional>
#include <thread>

#include "keyboard_input.h"
#include "skin_fixture.h"
#include "toolkit/toolkit.h"

using namespace toolkitfixture;

namespace {

class TestWindow : public toolkit::WindowImplBase {
public:
    std::vector<std::pair<std::wstring, std::wstring>> seen;  // type, sender name
    std::vector<WPARAM> timerIds;
    std::vector<WPARAM> closeCodes;
    bool initialised = false;

protected:
    const wchar_t* GetWindowClassName() const override { return L"ToolkitTestWindow"; }
    std::string GetSkinFile() const override { return "Layout/Layout.xml"; }
    void InitWindow() override { initialised = FindControl(L"BtnInstall") != nullptr; }
    void Notify(const toolkit::Notification& n) override {
        if (n.type == L"timer") timerIds.push_back(n.wParam);
        seen.emplace_back(n.type, n.sender ? n.sender->Name() : L"");
        WindowImplBase::Notify(n);
    }
    LRESULT MessageHook(UINT msg, WPARAM wParam, LPARAM, bool& handled) override {
        if (msg == WM_CLOSE) closeCodes.push_back(wParam);
        handled = false;
        return 0;
    }
};

void Pump(DWORD ms) {
    DWORD end = GetTickCount() + ms;
    do {
        MSG msg;
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&msg);
            DispatchMessageW(&msg);
        }
        Sleep(5);
    } while (static_cast<LONG>(end - GetTickCount()) > 0);
}

bool PumpUntil(const std::function<bool()>& done, DWORD ms = 3000) {
    DWORD end = GetTickCount() + ms;
    while (!done()) {
        if (static_cast<LONG>(end - GetTickCount()) <= 0) return false;
        Pump(10);
    }
    return true;
}

void SendMouse(DWORD flags) {
    INPUT in{};
    in.type = INPUT_MOUSE;
    in.mi.dwFlags = flags;
    SendInput(1, &in, sizeof in);
}

void MoveTo(HWND hwnd, POINT client) {
    ClientToScreen(hwnd, &client);
    SetCursorPos(client.x, client.y);
    Pump(30);
}

void Click(HWND hwnd, POINT client) {
    MoveTo(hwnd, client);
    SendMouse(MOUSEEVENTF_LEFTDOWN);
    Pump(20);
    SendMouse(MOUSEEVENTF_LEFTUP);
    Pump(50);
}

void Key(WORD vk, bool up = false) { testsupport::SendKey(vk, up); }

void Press(WORD vk) {
    Key(vk);
    Key(vk, true);
    Pump(30);
}

void Chord(WORD modifier, WORD vk) {
    Key(modifier);
    Key(vk);
    Key(vk, true);
    Key(modifier, true);
    Pump(40);
}

void Type(const std::wstring& text) {
    testsupport::SendText(text);
    Pump(80);
}

// A window of the class that the owner owns, among a thread's top-level windows.
struct OwnedSearch {
    HWND owner;
    const wchar_t* className;
    bool found;
};

BOOL CALLBACK FindOwned(HWND window, LPARAM param) {
    auto* search = reinterpret_cast<OwnedSearch*>(param);
    wchar_t name[64] = {};
    GetClassNameW(window, name, 64);
    if (GetWindow(window, GW_OWNER) == search->owner && wcscmp(name, search->className) == 0) search->found = true;
    return !search->found;
}

POINT Centre(toolkit::Control* c) {
    RECT r = c->Pos();
    return POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
}

class WindowTest : public testing::Test {
protected:
    void SetUp() override {
        Bytes bytes = ShippedLayoutWithFixtureImages().Build();
        std::wstring error;
        toolkit::SetSkinPackage(toolkit::SkinPackage::FromMemory(bytes.data(), bytes.size(), &error));
        ASSERT_NE(window_.Create(nullptr, L"toolkit test", WS_POPUP | WS_MINIMIZEBOX | WS_SYSMENU, 0, 50, 50), nullptr)
            << std::string(window_.LastError().begin(), window_.LastError().end());
        hwnd_ = window_.GetHWND();
        window_.ShowWindow();
        SetForegroundWindow(hwnd_);
        Pump(150);
    }
    void TearDown() override {
        if (window_.GetHWND()) DestroyWindow(window_.GetHWND());
        Pump(20);
        toolkit::SetSkinPackage(nullptr);
    }
    bool Saw(const wchar_t* type, const wchar_t* name) {
        for (const auto& [t, n] : window_.seen)
            if (t == type && n == name) return true;
        return false;
    }
    toolkit::Control* Find(const wchar_t* name) { return window_.FindControl(name); }

    TestWindow window_;
    HWND hwnd_ = nullptr;
};

}  // namespace

TEST_F(WindowTest, BuiltFromTheSkinLayeredAndSized) {
    EXPECT_TRUE(window_.initialised);
    RECT rc{};
    GetWindowRect(hwnd_, &rc);
    EXPECT_EQ(rc.right - rc.left, 600);
    EXPECT_EQ(rc.bottom - rc.top, 460);
    EXPECT_TRUE(GetWindowLongW(hwnd_, GWL_EXSTYLE) & WS_EX_LAYERED);
    wchar_t cls[64] = {};
    GetClassNameW(hwnd_, cls, 64);
    EXPECT_STREQ(cls, L"ToolkitTestWindow");
    // A shadow window sits just behind the window.
    HWND shadow = FindWindowW(L"ToolkitShadowWindow", nullptr);
    ASSERT_NE(shadow, nullptr);
    RECT s{};
    GetWindowRect(shadow, &s);
    EXPECT_LT(s.left, rc.left);
    EXPECT_GT(s.bottom, rc.bottom);
    // So does the tooltip window the window owns (both are made after the first frame).
    OwnedSearch tip{hwnd_, TOOLTIPS_CLASSW, false};
    EnumThreadWindows(GetCurrentThreadId(), &FindOwned, reinterpret_cast<LPARAM>(&tip));
    EXPECT_TRUE(tip.found);
    // The screen shows the frame: capture it for the test output.
    std::vector<std::uint32_t> pixels = CaptureScreen(RECT{rc.left, rc.top, rc.left + 600, rc.top + 460});
    SavePng(pixels, SIZE{600, 460}, L"screen-init-100");
    EXPECT_TRUE(Near(pixels[150 * 600 + 5], 0xFF102030u, 12)) << std::hex << pixels[150 * 600 + 5];
}

TEST_F(WindowTest, ClicksRaiseNotificationsAndOptionsToggle) {
    Click(hwnd_, Centre(Find(L"BtnInstall")));
    EXPECT_TRUE(PumpUntil([&] { return Saw(L"click", L"BtnInstall"); }));
    auto* licence = window_.FindControlAs<toolkit::Option>(L"CheckLicence");
    ASSERT_TRUE(licence->IsSelected());
    RECT o = licence->Pos();
    Click(hwnd_, POINT{o.left + 7, o.top + 8});
    EXPECT_TRUE(PumpUntil([&] { return Saw(L"selectchanged", L"CheckLicence"); }));
    EXPECT_FALSE(licence->IsSelected());
    // A disabled button says nothing.
    window_.seen.clear();
    Find(L"BtnInstall")->SetEnabled(false);
    Click(hwnd_, Centre(Find(L"BtnInstall")));
    Pump(100);
    EXPECT_FALSE(Saw(L"click", L"BtnInstall"));
}

// A screen reader's default action is refused for a control that is hidden (on a page the
// tab does not show) or disabled, as standard controls refuse it. Otherwise the call answers
// at once and the window carries the action out when its queue gets there, so a handler that
// opens a message box never holds the caller; a control disabled in between does nothing.
TEST_F(WindowTest, ScreenReaderActionsAreQueuedAndOnlyForShownEnabledControls) {
    IAccessible* root = nullptr;
    ASSERT_EQ(AccessibleObjectFromWindow(hwnd_, OBJID_CLIENT, IID_IAccessible, reinterpret_cast<void**>(&root)), S_OK);
    auto press = [&](const wchar_t* name) {
        VARIANT child;
        VariantInit(&child);
        child.vt = VT_I4;
        child.lVal = -Find(name)->AccessibleId();  // a control's own id, as WinEvents name it
        return root->accDoDefaultAction(child);
    };
    auto clicks = [&] {
        int n = 0;
        for (const auto& [type, name] : window_.seen) n += type == L"click" && name == L"BtnInstall";
        return n;
    };
    window_.seen.clear();
    EXPECT_EQ(press(L"BtnInstall"), S_OK);
    EXPECT_EQ(clicks(), 0) << "the click runs after the call has returned, not inside it";
    EXPECT_TRUE(PumpUntil([&] { return clicks() == 1; }));

    EXPECT_EQ(press(L"BtnStart"), DISP_E_MEMBERNOTFOUND) << "a button of a page the tab does not show";
    Find(L"BtnInstall")->SetEnabled(false);
    EXPECT_EQ(press(L"BtnInstall"), DISP_E_MEMBERNOTFOUND) << "a disabled button";
    Find(L"BtnInstall")->SetEnabled(true);
    EXPECT_EQ(press(L"BtnInstall"), S_OK);
    Find(L"BtnInstall")->SetEnabled(false);  // before the queued action arrives
    EXPECT_EQ(press(L"CheckLicence"), S_OK);  // queued behind it: marks when the queue got there
    EXPECT_TRUE(PumpUntil([&] { return Saw(L"selectchanged", L"CheckLicence"); }));
    EXPECT_EQ(clicks(), 1) << "no click from the button disabled before its action arrived";
    EXPECT_FALSE(Saw(L"click", L"BtnStart"));
    root->Release();
}

TEST_F(WindowTest, KeyboardAloneTabOrderSpaceAndEnter) {
    // Other tests' windows and boxes share the display and may take the keyboard at any moment:
    // each key is sent while this window is in front, and sent again only when another window
    // had taken the front meanwhile (a key this window got and did not act on fails at once).
    auto keyed = [&](const std::function<void()>& send, const std::function<bool()>& done) {
        for (int attempt = 0; attempt < 3; ++attempt) {
            SetForegroundWindow(hwnd_);
            PumpUntil([&] { return GetForegroundWindow() == hwnd_; }, 1000);
            send();
            if (PumpUntil(done, 1000)) return true;
            if (GetForegroundWindow() == hwnd_) return false;
        }
        return false;
    };
    const wchar_t* order[] = {L"BtnInstall", L"CheckLicence", L"BtnLicenceLink", L"EditInstallPath",
                              L"BtnSelectPath", L"ShouldStartWithWindowsChk", L"StartMenuShortcutChk", L"BtnInstall"};
    for (const wchar_t* name : order) {
        ASSERT_TRUE(keyed([] { Press(VK_TAB); }, [&] { return window_.Host()->Focused() == Find(name); }))
            << "focus should be on " << std::string(name, name + wcslen(name));
    }
    EXPECT_TRUE(keyed([] { Chord(VK_SHIFT, VK_TAB); },
                      [&] { return window_.Host()->Focused() == Find(L"StartMenuShortcutChk"); }));
    EXPECT_TRUE(window_.Host()->ShowFocusMark());
    // Space toggles the focused option.
    auto* option = window_.FindControlAs<toolkit::Option>(L"StartMenuShortcutChk");
    EXPECT_TRUE(keyed([] { Press(VK_SPACE); }, [&] { return !option->IsSelected(); }));
    EXPECT_TRUE(Saw(L"selectchanged", L"StartMenuShortcutChk"));
    // Enter presses the focused button.
    ASSERT_TRUE(keyed([] { Press(VK_TAB); }, [&] { return window_.Host()->Focused() == Find(L"BtnInstall"); }));
    ASSERT_TRUE(keyed([] { Press(VK_RETURN); }, [&] { return Saw(L"click", L"BtnInstall"); }));
    // The focus mark is drawn: the frame differs from one without it.
    std::vector<std::uint32_t> with, without;
    SIZE size{};
    window_.RenderToBitmap(with, size);
    window_.Host()->SetShowFocusMark(false);
    window_.RenderToBitmap(without, size);
    EXPECT_NE(with, without);
    // The minimise and close buttons are left out of Tab moves.
    for (int i = 0; i < 10; ++i) {
        Press(VK_TAB);
        EXPECT_NE(window_.Host()->Focused(), Find(L"minbtn"));
        EXPECT_NE(window_.Host()->Focused(), Find(L"BtnClose"));
    }
}

TEST_F(WindowTest, PathBoxEditingAndAChinesePathThroughTheClipboard) {
    auto* edit = window_.FindControlAs<toolkit::RichEdit>(L"EditInstallPath");
    Click(hwnd_, Centre(edit));
    ASSERT_TRUE(PumpUntil([&] { return window_.Host()->Focused() == edit; }));
    Chord(VK_CONTROL, 'A');
    Type(L"D:\\Apps");
    EXPECT_EQ(edit->Text(), L"D:\\Apps");
    Press(VK_HOME);
    Chord(VK_SHIFT, VK_RIGHT);
    Chord(VK_SHIFT, VK_RIGHT);
    EXPECT_EQ(edit->SelStart(), 0u);
    EXPECT_EQ(edit->SelEnd(), 2u);
    Type(L"E:");
    EXPECT_EQ(edit->Text(), L"E:\\Apps");
    Press(VK_END);
    Press(VK_BACK);
    Press(VK_LEFT);
    Press(VK_DELETE);
    EXPECT_EQ(edit->Text(), L"E:\\Ap");
    // Copy, cut and paste.
    Chord(VK_CONTROL, 'A');
    Chord(VK_CONTROL, 'C');
    Chord(VK_CONTROL, 'X');
    EXPECT_EQ(edit->Text(), L"");
    Chord(VK_CONTROL, 'V');
    EXPECT_EQ(edit->Text(), L"E:\\Ap");
    // A Chinese path from the clipboard (a second line is dropped: the box holds one line).
    const std::wstring chinese = L"D:\\软件\\岚樾C盘清理大师";
    std::wstring clip = chinese + L"\r\nsecond line";
    ASSERT_TRUE(OpenClipboard(nullptr));
    EmptyClipboard();
    HGLOBAL mem = GlobalAlloc(GMEM_MOVEABLE, (clip.size() + 1) * sizeof(wchar_t));
    memcpy(GlobalLock(mem), clip.c_str(), (clip.size() + 1) * sizeof(wchar_t));
    GlobalUnlock(mem);
    SetClipboardData(CF_UNICODETEXT, mem);
    CloseClipboard();
    Chord(VK_CONTROL, 'A');
    Chord(VK_CONTROL, 'V');
    EXPECT_EQ(edit->Text(), chinese);
    // A long path scrolls: the caret stays inside the box.
    Press(VK_END);
    Type(std::wstring(80, L'x'));
    RECT caret = edit->CaretRect();
    EXPECT_LT(caret.left, edit->Pos().right);
    EXPECT_GT(caret.left, edit->Pos().left);
    // The input method's composition window is put at the caret.
    HIMC imc = ImmGetContext(hwnd_);
    ASSERT_NE(imc, nullptr);
    COMPOSITIONFORM cf{};
    ASSERT_TRUE(ImmGetCompositionWindow(imc, &cf));
    EXPECT_EQ(cf.ptCurrentPos.x, caret.left);
    ImmReleaseContext(hwnd_, imc);
    std::vector<std::uint32_t> pixels;
    SIZE size{};
    window_.RenderToBitmap(pixels, size);
    SavePng(pixels, size, L"window-path-box-long");
}

TEST_F(WindowTest, PerControlTimers) {
    toolkit::Control* progress = Find(L"ProgressInstall");
    ASSERT_TRUE(progress->SetTimer(1990, 30));
    ASSERT_TRUE(Find(L"VertInstallView")->SetTimer(1989, 40));
    ASSERT_TRUE(PumpUntil([&] { return window_.timerIds.size() >= 6; }));
    EXPECT_TRUE(Saw(L"timer", L"ProgressInstall"));
    EXPECT_TRUE(Saw(L"timer", L"VertInstallView"));
    for (WPARAM id : window_.timerIds) EXPECT_TRUE(id == 1990 || id == 1989);
    progress->KillTimer(1990);
    Find(L"VertInstallView")->KillTimer(1989);
    Pump(60);
    std::size_t count = window_.timerIds.size();
    Pump(200);
    EXPECT_EQ(window_.timerIds.size(), count);
}

TEST_F(WindowTest, CaptionDragsMinimiseAndCloseWithACode) {
    RECT before{};
    GetWindowRect(hwnd_, &before);
    LRESULT caption = SendMessageW(hwnd_, WM_NCHITTEST, 0, MAKELPARAM(before.left + 300, before.top + 50));
    EXPECT_EQ(caption, HTCAPTION);
    RECT m = Find(L"minbtn")->Pos();
    EXPECT_EQ(SendMessageW(hwnd_, WM_NCHITTEST, 0, MAKELPARAM(before.left + m.left + 3, before.top + m.top + 3)), HTCLIENT);
    EXPECT_EQ(SendMessageW(hwnd_, WM_NCHITTEST, 0, MAKELPARAM(before.left + 300, before.top + 120)), HTCLIENT);
    // Drag by the caption strip with the mouse. The system's move loop runs inside this
    // thread's message handling until the button is released, so the hand that drags is
    // another thread, as a user's is.
    MoveTo(hwnd_, POINT{300, 50});
    std::atomic<bool> dragged{false};
    std::thread hand([&] {
        SendMouse(MOUSEEVENTF_LEFTDOWN);
        Sleep(100);
        for (int i = 1; i <= 5; ++i) {
            SetCursorPos(before.left + 300 + 8 * i, before.top + 50 + 6 * i);
            Sleep(40);
        }
        SendMouse(MOUSEEVENTF_LEFTUP);
        Sleep(100);
        dragged = true;
    });
    PumpUntil([&] { return dragged.load(); }, 5000);
    hand.join();
    Pump(100);
    RECT after{};
    GetWindowRect(hwnd_, &after);
    EXPECT_EQ(after.left - before.left, 40);
    EXPECT_EQ(after.top - before.top, 30);
    // "minbtn" minimises.
    Click(hwnd_, Centre(Find(L"minbtn")));
    EXPECT_TRUE(PumpUntil([&] { return IsIconic(hwnd_) != FALSE; }));
    ShowWindow(hwnd_, SW_RESTORE);
    Pump(50);
    window_.Close(2);
    EXPECT_TRUE(PumpUntil([&] { return window_.GetHWND() == nullptr; }));
    ASSERT_EQ(window_.closeCodes.size(), 1u);
    EXPECT_EQ(window_.closeCodes[0], 2u);
}

TEST_F(WindowTest, DpiAppliedToAllWindowsAndFollowedOnDpiChange) {
    toolkit::WindowImplBase::SetAllWindowsDpi(144);
    RECT rc{};
    GetWindowRect(hwnd_, &rc);
    EXPECT_EQ(rc.right - rc.left, 900);
    EXPECT_EQ(rc.bottom - rc.top, 690);
    EXPECT_EQ(window_.GetDpi(), 144);
    RECT b = Find(L"BtnInstall")->Pos();
    EXPECT_EQ(b.left, 288);
    EXPECT_EQ(b.top, 361);
    // Moved to a monitor of 168 DPI (snapped from 170): the suggested place, the 175 % size.
    RECT suggested{100, 80, 100 + 1050, 80 + 805};
    SendMessageW(hwnd_, 0x02E0 /* WM_DPICHANGED */, MAKEWPARAM(170, 170), reinterpret_cast<LPARAM>(&suggested));
    GetWindowRect(hwnd_, &rc);
    EXPECT_EQ(rc.left, 100);
    EXPECT_EQ(rc.top, 80);
    EXPECT_EQ(rc.right - rc.left, 1050);
    EXPECT_EQ(Find(L"BtnInstall")->Pos().left, 336);
    std::vector<std::uint32_t> pixels;
    SIZE size{};
    ASSERT_TRUE(window_.RenderToBitmap(pixels, size));
    EXPECT_EQ(size.cx, 1050);
    EXPECT_EQ(Hex(Unpremultiply(pixels[200 * 1050 + 10])), Hex(0xFF102023u));  // the @175 variant (blue 35)
}

// High contrast switched on and off while the window is open: the system tells the window
// with WM_SETTINGCHANGE (and WM_SYSCOLORCHANGE for new colours), and the next frame is drawn
// in the system colours without the background picture, or in the skin's again. Wine always
// reports high contrast off, so the test answers that question for this process; the colours
// are the system's own.
TEST_F(WindowTest, HighContrastSwitchesWhileOpen) {
    auto pixelAt = [&](POINT at) {
        std::vector<std::uint32_t> pixels;
        SIZE size{};
        EXPECT_TRUE(window_.RenderToBitmap(pixels, size));
        return Unpremultiply(pixels[static_cast<std::size_t>(at.y) * size.cx + at.x]);
    };
    auto argb = [](int index) {
        COLORREF c = GetSysColor(index);
        return 0xFF000000u | (static_cast<std::uint32_t>(GetRValue(c)) << 16) | (static_cast<std::uint32_t>(GetGValue(c)) << 8) |
               GetBValue(c);
    };
    const POINT background{5, 150};
    const RECT box = Find(L"EditInstallPath")->Pos();
    EXPECT_EQ(Hex(pixelAt(background)), Hex(0xFF102030u)) << "the skin's background";

    toolkit::OverrideHighContrast(true);
    SendMessageW(hwnd_, WM_SETTINGCHANGE, SPI_SETHIGHCONTRAST, 0);
    EXPECT_EQ(Hex(pixelAt(background)), Hex(argb(COLOR_WINDOW))) << "the window colour, no picture";
    EXPECT_EQ(Hex(pixelAt(POINT{box.left, box.top + 10})), Hex(argb(COLOR_WINDOWTEXT))) << "the path box's frame";
    EXPECT_EQ(Hex(pixelAt(POINT{box.left + 5, box.top + 5})), Hex(argb(COLOR_WINDOW))) << "the path box's inside";

    toolkit::OverrideHighContrast(false);
    SendMessageW(hwnd_, WM_SYSCOLORCHANGE, 0, 0);
    EXPECT_EQ(Hex(pixelAt(background)), Hex(0xFF102030u)) << "the skin's background again";
    toolkit::OverrideHighContrast(std::nullopt);
}

TEST_F(WindowTest, CentredOnTheWorkArea) {
    window_.CenterWindow();
    RECT rc{};
    GetWindowRect(hwnd_, &rc);
    MONITORINFO mi{};
    mi.cbSize = sizeof mi;
    GetMonitorInfoW(MonitorFromWindow(hwnd_, MONITOR_DEFAULTTOPRIMARY), &mi);
    EXPECT_LE(std::abs((rc.left + rc.right) / 2 - (mi.rcWork.left + mi.rcWork.right) / 2), 1);
    EXPECT_LE(std::abs((rc.top + rc.bottom) / 2 - (mi.rcWork.top + mi.rcWork.bottom) / 2), 1);
    EXPECT_EQ(toolkit::SnapDpi(100), 96);
    EXPECT_EQ(toolkit::SnapDpi(143), 120);
    EXPECT_EQ(toolkit::SnapDpi(300), 192);
    EXPECT_EQ(toolkit::SnapDpi(72), 72);
}

// A style with a caption and a system menu (as the installer has, so the taskbar and Alt+F4
// treat it as a normal window) still leaves the whole window to the skin, from creation on.
TEST(WindowCreation, ACaptionedStyleLeavesTheWholeWindowToTheSkin) {
    Bytes bytes = ShippedLayoutWithFixtureImages().Build();
    std::wstring error;
    toolkit::SetSkinPackage(toolkit::SkinPackage::FromMemory(bytes.data(), bytes.size(), &error));
    {
        TestWindow window;
        ASSERT_NE(window.Create(nullptr, L"captioned", WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX, 0), nullptr);
        auto expectWholeWindow = [&](const char* when) {
            RECT client{}, frame{};
            GetClientRect(window.GetHWND(), &client);
            GetWindowRect(window.GetHWND(), &frame);
            EXPECT_EQ(client.right, 600) << when;
            EXPECT_EQ(client.bottom, 460) << when;
            EXPECT_EQ(frame.right - frame.left, 600) << when;
            EXPECT_EQ(frame.bottom - frame.top, 460) << when;
        };
        expectWholeWindow("created");
        EXPECT_EQ(window.FindControl(L"BtnInstall")->Pos().top, 240) << "laid out in the whole height";
        window.ShowWindow(true, false);
        SetWindowPos(window.GetHWND(), nullptr, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_FRAMECHANGED);
        expectWholeWindow("shown, frame recalculated");
    }
    toolkit::SetSkinPackage(nullptr);
}

TEST(WindowCreation, NoWindowFromABrokenSkin) {
    TestWindow window;
    toolkit::SetSkinPackage(nullptr);
    EXPECT_EQ(window.Create(nullptr, L"x", WS_POPUP, 0), nullptr);
    EXPECT_NE(window.LastError().find(L"no skin package"), std::wstring::npos);
    ZipBuilder zip;
    zip.Add("Layout/Layout.xml", "<Window><Label></Window>");
    Bytes bytes = zip.Build();
    std::wstring error;
    toolkit::SetSkinPackage(toolkit::SkinPackage::FromMemory(bytes.data(), bytes.size(), &error));
    EXPECT_EQ(window.Create(nullptr, L"x", WS_POPUP, 0), nullptr);
    EXPECT_NE(window.LastError().find(L"malformed XML"), std::wstring::npos);
    toolkit::SetSkinPackage(nullptr);
}
