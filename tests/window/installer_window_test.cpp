// The installer window as its users drive it, through the probe installer: the first view
// and its checks, the licence consent, closing, the progress of slow and fast installs, the
// completion, and the folder picker. Controls are found by role and name through the
// window's accessibility interface; keys are real input; message boxes are answered.
#include <gtest/gtest.h>

#include <windows.h>
#include <oleacc.h>
#include <shlobj.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "platform/exit_codes.h"
#include "installer/install_folder.h"
#include "error_box.h"
#include "install_test_support.h"
#include "installer_window.h"
#include "screen_dpi.h"
#include "test_files.h"
#include "win_event_recorder.h"
#include "window_test_paths.h"

namespace fs = std::filesystem;
using installtest::Narrow;
using windowtest::AccessibleNode;
using windowtest::InstallerRun;
using windowtest::RecordedEvent;
using windowtest::TreeRow;

namespace {

const std::wstring kProbeInstaller = testsupport::BesideTestProgram(L"window_probe_setup.exe");
const std::wstring kInstallText = L"快速安装";
const std::wstring kLicenceText = L"我已阅读并同意";
const std::wstring kStartText = L"立即体验";
const std::wstring kCloseName = L"关闭";
const std::wstring kInvalidPath = L"安装路径非法，请重新修改！";
const std::wstring kPathBoxName = L"安装位置";
const std::wstring kProgressName = L"安装进度";
const std::wstring kLicenceLinkText = L"《安装许可协议》";
const std::wstring kFolderButtonName = L"更改安装位置";
const std::wstring kAutostartText = L"开机自动启动岚樾C盘清理大师";
const std::wstring kStartMenuText = L"创建开始菜单快捷方式";
const std::wstring kCompletionAlert = L"岚樾C盘清理大师安装完成";

bool Enabled(const AccessibleNode& node) { return node.Enabled(); }
bool Disabled(const AccessibleNode& node) { return !node.Enabled(); }
bool Checked(const AccessibleNode& node) { return node.Checked(); }

void ExpectRows(const std::vector<TreeRow>& seen, const std::vector<TreeRow>& expected) {
    EXPECT_EQ(seen.size(), expected.size());
    for (std::size_t i = 0; i < std::max(seen.size(), expected.size()); ++i)
        EXPECT_TRUE(i < seen.size() && i < expected.size() && seen[i] == expected[i])
            << "row " << i << ": seen " << (i < seen.size() ? windowtest::Describe(seen[i]) : "nothing") << ", expected "
            << (i < expected.size() ? windowtest::Describe(expected[i]) : "nothing");
}

// A screen reader can say what every control it can reach is.
void ExpectEveryFocusableNamed(InstallerRun& installer, const char* view) {
    for (const TreeRow& row : installer.ShownTree())
        EXPECT_FALSE((row.states & STATE_SYSTEM_FOCUSABLE) && row.name.empty()) << view << ": " << windowtest::Describe(row);
}

bool Has(const std::vector<std::string>& lines, const std::string& line) {
    return std::find(lines.begin(), lines.end(), line) != lines.end();
}

class InstallerWindow : public testing::Test {
protected:
    void SetUp() override {
        CoInitialize(nullptr);
        installtest::RemoveProductTraces();
        const std::string name = testing::UnitTest::GetInstance()->current_test_info()->name();
        folders_ = std::make_unique<installtest::TestFolders>(std::wstring(name.begin(), name.end()));
        probeFile_ = folders_->root + L"\\probe.txt";
        holdFile_ = folders_->root + L"\\hold";
        env_.Set(L"TEMP", folders_->temp);
        env_.Set(L"TMP", folders_->temp);
        env_.Set(L"WINDOW_PROBE_OUT", probeFile_);
        env_.Set(L"WINDOW_PROBE_HOLD", holdFile_);
    }
    void TearDown() override {
        installer_.reset();
        installtest::RemoveProductTraces();
        folders_.reset();
        CoUninitialize();
    }

    InstallerRun& Start() {
        installer_ = std::make_unique<InstallerRun>(L"\"" + kProbeInstaller + L"\" " + listener_.Argument());
        EXPECT_NE(installer_->WaitForWindow(), nullptr) << "the installer shows its window";
        return *installer_;
    }
    void Hold() { std::ofstream(fs::path(holdFile_)) << "hold"; }
    void Release() { fs::remove(holdFile_); }
    std::vector<std::string> Probe() const {
        return installtest::Lines(testsupport::ReadWholeFile(probeFile_));
    }
    // Presses the install button and waits for the install view (or a box).
    void PressInstall() { ASSERT_TRUE(installer_->Press(ROLE_SYSTEM_PUSHBUTTON, kInstallText)); }
    bool WaitForInstallView(DWORD ms = 20000) {
        return installer_->WaitFor(ROLE_SYSTEM_PROGRESSBAR, kProgressName, {}, ms);
    }
    bool WaitForCompletionView(DWORD ms = 60000) { return installer_->WaitFor(ROLE_SYSTEM_PUSHBUTTON, kStartText, {}, ms); }
    std::wstring Progress() {
        auto bars = installer_->ReadAll(ROLE_SYSTEM_PROGRESSBAR);
        return bars.empty() ? L"" : bars.front().value;
    }
    // Answers the box of this caption, which must show text, with a button.
    void AnswerBox(const std::wstring& caption, const std::wstring& text, int button) {
        auto box = installer_->WaitForBox(caption);
        ASSERT_TRUE(box) << "no box captioned " << Narrow(caption);
        EXPECT_EQ(box->text, text);
        InstallerRun::Answer(*box, button);
        for (int i = 0; i < 100 && installer_->BoxShown(caption); ++i) Sleep(20);
    }
    bool StillOnFirstView() {
        return installer_->WaitFor(ROLE_SYSTEM_PUSHBUTTON, kInstallText, {}, 2000) && !installer_->Finished();
    }
    void ExpectEndedWith(DWORD code) {
        ASSERT_TRUE(installer_->Finished(30000)) << "the installer ends";
        const auto& result = installer_->Result();
        EXPECT_FALSE(result.timedOut);
        EXPECT_EQ(result.exitCode, code);
    }

    installtest::ScopedEnvironment env_;
    std::unique_ptr<installtest::TestFolders> folders_;
    testsupport::InstallListener listener_;
    std::unique_ptr<InstallerRun> installer_;
    std::wstring probeFile_, holdFile_;
};

// The first view as the settings fill it; nothing is installed until the install button is
// pressed; the three views on screen; the completion view's close ends the run without
// starting the product.
TEST_F(InstallerWindow, ShowsTheFirstViewAndInstallsNothingUntilTheButton) {
    InstallerRun& installer = Start();
    wchar_t title[128] = {};
    GetWindowTextW(installer.Window(), title, 128);
    EXPECT_EQ(std::wstring(title), std::wstring(installtest::kProductName) + L"安装");
    RECT client{};
    GetClientRect(installer.Window(), &client);
    EXPECT_EQ(client.right, 600);
    EXPECT_EQ(client.bottom, 460);
    EXPECT_EQ(installer.PathText(), installtest::SpecialFolder(CSIDL_PROGRAM_FILES) + L"\\ZUZeved")
        << "the path box shows the settings' folder in place of $global_install_path$";
    EXPECT_TRUE(installer.WaitFor(ROLE_SYSTEM_PUSHBUTTON, kInstallText, Enabled));
    for (const std::wstring& option : {kLicenceText, std::wstring(L"开机自动启动岚樾C盘清理大师"),
                                       std::wstring(L"创建开始菜单快捷方式")})
        EXPECT_TRUE(installer.WaitFor(ROLE_SYSTEM_CHECKBUTTON, option, Checked)) << Narrow(option);
    EXPECT_TRUE(installer.ReadAll(ROLE_SYSTEM_PROGRESSBAR).empty()) << "the install view is not shown";
    EXPECT_FALSE(installer.Screenshot(L"init-100").empty());

    Sleep(1000);  // a window left alone does not install
    EXPECT_TRUE(Probe().empty());
    EXPECT_EQ(listener_.received(), 0);

    ASSERT_TRUE(installer.SetPath(folders_->install));
    Hold();
    PressInstall();
    ASSERT_TRUE(WaitForInstallView());
    EXPECT_FALSE(installer.Read(ROLE_SYSTEM_PUSHBUTTON, kCloseName)) << "no close button while installing";
    Sleep(700);  // a few ticks of progress for the picture
    EXPECT_FALSE(installer.Screenshot(L"install-100").empty());
    Release();
    ASSERT_TRUE(WaitForCompletionView());
    EXPECT_EQ(listener_.received(), 1) << "told once, when the install finished";
    EXPECT_TRUE(listener_.allZero());
    Sleep(300);
    EXPECT_FALSE(installer.Screenshot(L"complete-100").empty());

    ASSERT_TRUE(installer.Press(ROLE_SYSTEM_PUSHBUTTON, kCloseName));
    ExpectEndedWith(platform::kExitOk);
    EXPECT_FALSE(installer.BoxShown(L"提醒")) << "no question on the completion view";
    const auto probe = Probe();
    EXPECT_TRUE(Has(probe, "BeforeInstall") && Has(probe, "OnInstall") && Has(probe, "BeforeComplete"));
    EXPECT_FALSE(Has(probe, "AfterComplete")) << "closing is not starting the product";
    EXPECT_EQ(listener_.received(), 1);
}

// What a screen reader finds and hears: the first view's controls straight below the window,
// in reading order, each with a name a person would say; on every view no focusable control
// without a name. A view change takes the focus to the view's first control, the bar's moves
// raise value changes, and the completion is announced.
TEST_F(InstallerWindow, ScreenReaderFindsEveryControlNamedAndHearsEachChange) {
    windowtest::WinEventRecorder events(L"CDlgInstall");
    ASSERT_TRUE(events.Started());
    InstallerRun& installer = Start();
    ASSERT_TRUE(installer.WaitFor(ROLE_SYSTEM_PUSHBUTTON, kInstallText));
    const long focusable = STATE_SYSTEM_FOCUSABLE, checked = STATE_SYSTEM_CHECKED;
    ExpectRows(installer.ShownTree(), {
        {ROLE_SYSTEM_PUSHBUTTON, kInstallText, focusable},
        {ROLE_SYSTEM_CHECKBUTTON, kLicenceText, focusable | checked},
        {ROLE_SYSTEM_PUSHBUTTON, kLicenceLinkText, focusable},
        {ROLE_SYSTEM_TEXT, kPathBoxName, focusable},
        {ROLE_SYSTEM_PUSHBUTTON, kFolderButtonName, focusable},
        {ROLE_SYSTEM_CHECKBUTTON, kAutostartText, focusable | checked},
        {ROLE_SYSTEM_CHECKBUTTON, kStartMenuText, focusable | checked},
        {ROLE_SYSTEM_PUSHBUTTON, L"最小化", focusable},
        {ROLE_SYSTEM_PUSHBUTTON, kCloseName, focusable},
    });
    ExpectEveryFocusableNamed(installer, "first view");

    ASSERT_TRUE(installer.SetPath(folders_->install));
    Hold();
    PressInstall();
    ASSERT_TRUE(WaitForInstallView());
    ExpectEveryFocusableNamed(installer, "install view");
    EXPECT_TRUE(events.WaitFor(EVENT_OBJECT_FOCUS, [](const RecordedEvent& e) {
        return e.role == ROLE_SYSTEM_PROGRESSBAR && e.name == kProgressName;
    })) << "the install view's bar takes the focus";
    EXPECT_TRUE(events.WaitFor(EVENT_OBJECT_VALUECHANGE, [](const RecordedEvent& e) {
        return e.name == kProgressName && e.value == L"6%";
    })) << "the bar's moves are told";
    Release();
    ASSERT_TRUE(WaitForCompletionView());
    EXPECT_TRUE(events.WaitFor(EVENT_OBJECT_VALUECHANGE, [](const RecordedEvent& e) {
        return e.name == kProgressName && e.value == L"100%";
    }));
    EXPECT_TRUE(events.WaitFor(EVENT_SYSTEM_ALERT, [](const RecordedEvent& e) {
        return e.role == ROLE_SYSTEM_ALERT && e.name == kCompletionAlert;
    })) << "the completion is announced";
    EXPECT_TRUE(events.WaitFor(EVENT_OBJECT_FOCUS, [](const RecordedEvent& e) {
        return e.name == kStartText && (e.states & STATE_SYSTEM_FOCUSED);
    })) << "the completion view's button takes the focus";
    EXPECT_EQ(installer.FocusedName(), kStartText);
    ExpectEveryFocusableNamed(installer, "completion view");
    int last = -1;
    for (const RecordedEvent& e : events.Events()) {
        if (e.event != EVENT_OBJECT_VALUECHANGE || e.name != kProgressName) continue;
        EXPECT_GE(_wtoi(e.value.c_str()), last) << "the bar told going back";
        last = _wtoi(e.value.c_str());
    }

    ASSERT_TRUE(installer.Press(ROLE_SYSTEM_PUSHBUTTON, kCloseName));
    ExpectEndedWith(platform::kExitOk);
}

// Tab and Shift+Tab walk every control of the first view in reading order (round), with the
// focus mark drawn; Space and Enter press the focused control; Esc asks to close as the
// close button does.
TEST_F(InstallerWindow, KeyboardReachesEveryControlInReadingOrder) {
    InstallerRun& installer = Start();
    ASSERT_TRUE(installer.WaitFor(ROLE_SYSTEM_PUSHBUTTON, kInstallText));
    installer.Foreground();
    auto focusAfter = [&](WORD key, bool shift) {
        const std::wstring before = installer.FocusedName();
        if (shift) InstallerRun::Chord(VK_SHIFT, key);
        else InstallerRun::Press(key);
        std::wstring now = installer.FocusedName();
        for (int i = 0; i < 40 && now == before; ++i, Sleep(25)) now = installer.FocusedName();
        return now;
    };
    const std::vector<std::wstring> order = {kInstallText, kLicenceText, kLicenceLinkText, kPathBoxName,
                                             kFolderButtonName, kAutostartText, kStartMenuText};
    std::vector<std::wstring> forward, backward;
    for (std::size_t i = 0; i < order.size(); ++i) {
        forward.push_back(focusAfter(VK_TAB, false));
        if (forward.back() == kPathBoxName) {
            EXPECT_FALSE(installer.Screenshot(L"keyboard-focus-100").empty());
        }
    }
    EXPECT_EQ(forward, order);
    EXPECT_EQ(focusAfter(VK_TAB, false), kInstallText) << "Tab goes round";
    for (std::size_t i = 0; i < order.size(); ++i) backward.push_back(focusAfter(VK_TAB, true));
    EXPECT_EQ(backward, std::vector<std::wstring>(order.rbegin(), order.rend()));

    // Space toggles the focused check box; Enter presses the focused button.
    ASSERT_TRUE(installer.Focus(ROLE_SYSTEM_CHECKBUTTON, kStartMenuText));
    InstallerRun::Press(VK_SPACE);
    EXPECT_TRUE(installer.WaitFor(ROLE_SYSTEM_CHECKBUTTON, kStartMenuText, [](const AccessibleNode& n) { return !n.Checked(); }));
    ASSERT_TRUE(installer.Focus(ROLE_SYSTEM_PUSHBUTTON, kFolderButtonName));
    InstallerRun::Press(VK_RETURN);
    HWND picker = installer.WaitForFolderPicker();
    ASSERT_NE(picker, nullptr) << "Enter on the folder button opens the picker";
    PostMessageW(picker, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
    for (int i = 0; i < 100 && installer.WaitForFolderPicker(0); ++i) Sleep(20);

    installer.Foreground();
    InstallerRun::Press(VK_ESCAPE);
    AnswerBox(L"提醒", L"您确定要退出安装程序？", IDCANCEL);
    EXPECT_TRUE(StillOnFirstView());
    installer.Foreground();
    InstallerRun::Press(VK_ESCAPE);
    AnswerBox(L"提醒", L"您确定要退出安装程序？", IDOK);
    ExpectEndedWith(platform::kExitCancelledByUser);
    EXPECT_TRUE(Probe().empty());
}

// Clearing the licence box disables the install button, which then does nothing even when
// pressed; selecting it again with the keyboard enables it.
TEST_F(InstallerWindow, LicenceConsentEnablesTheInstallButton) {
    InstallerRun& installer = Start();
    ASSERT_TRUE(installer.SetPath(folders_->install));
    ASSERT_TRUE(installer.Press(ROLE_SYSTEM_CHECKBUTTON, kLicenceText));
    EXPECT_TRUE(installer.WaitFor(ROLE_SYSTEM_CHECKBUTTON, kLicenceText, [](const AccessibleNode& n) { return !n.Checked(); }));
    EXPECT_TRUE(installer.WaitFor(ROLE_SYSTEM_PUSHBUTTON, kInstallText, Disabled));
    installer.Press(ROLE_SYSTEM_PUSHBUTTON, kInstallText);
    EXPECT_TRUE(StillOnFirstView());
    EXPECT_TRUE(Probe().empty()) << "a disabled install button starts nothing";
    EXPECT_FALSE(fs::exists(folders_->install));

    installer.Foreground();
    ASSERT_TRUE(installer.Focus(ROLE_SYSTEM_CHECKBUTTON, kLicenceText));
    InstallerRun::Press(VK_SPACE);
    EXPECT_TRUE(installer.WaitFor(ROLE_SYSTEM_CHECKBUTTON, kLicenceText, Checked));
    EXPECT_TRUE(installer.WaitFor(ROLE_SYSTEM_PUSHBUTTON, kInstallText, Enabled));
    PressInstall();
    ASSERT_TRUE(WaitForCompletionView());
    EXPECT_TRUE(Has(Probe(), "BeforeInstall LicenceChk=true"));
}

// Paths the install cannot use are refused with the invalid-path box; the window stays on
// its first view and nothing starts. One is typed with the keyboard.
TEST_F(InstallerWindow, RefusesFoldersItCannotUseAndStays) {
    { std::ofstream(fs::path(folders_->root + L"\\a-file")) << "x"; }
    InstallerRun& installer = Start();

    installer.Foreground();
    ASSERT_TRUE(installer.Focus(ROLE_SYSTEM_TEXT, kPathBoxName));
    InstallerRun::Chord(VK_CONTROL, 'A');
    InstallerRun::Type(L"relative\\folder");
    ASSERT_EQ(installer.PathText(), L"relative\\folder");
    PressInstall();
    AnswerBox(L"错误", kInvalidPath, IDOK);
    EXPECT_TRUE(StillOnFirstView());

    // A drive's root is a folder no install may own: its uninstaller would refuse to remove it.
    for (const std::wstring& path : {std::wstring(L"\\\\server\\share\\folder"), std::wstring(L"C:\\"), folders_->root + L"\\a-file",
                                     folders_->root + L"\\a-file\\below", folders_->root + L"\\bad|name"}) {
        ASSERT_TRUE(installer.SetPath(path));
        PressInstall();
        AnswerBox(L"错误", kInvalidPath, IDOK);
        EXPECT_TRUE(StillOnFirstView()) << Narrow(path);
    }
    EXPECT_TRUE(Probe().empty()) << "no install event ran";
    EXPECT_FALSE(fs::exists(L"relative")) << "nothing was created for a relative path";
}

// The install button hands the events the folder (one trailing backslash less, "." and ".."
// steps resolved) and the state of every option of the first view.
TEST_F(InstallerWindow, WritesTheFolderAndOptionsForTheInstall) {
    InstallerRun& installer = Start();
    const std::wstring folder = folders_->root + L"\\new\\two levels";
    ASSERT_TRUE(installer.SetPath(folders_->root + L"\\new\\step\\..\\.\\two levels\\"));
    ASSERT_TRUE(installer.Press(ROLE_SYSTEM_CHECKBUTTON, L"创建开始菜单快捷方式"));
    PressInstall();
    ASSERT_TRUE(WaitForCompletionView());
    auto probe = Probe();
    EXPECT_TRUE(Has(probe, "BeforeInstall InstallPath=" + Narrow(folder)))
        << "one trailing backslash less, the \".\" and \"..\" steps resolved";
    EXPECT_TRUE(Has(probe, "BeforeInstall LicenceChk=true"));
    EXPECT_TRUE(Has(probe, "BeforeInstall ShouldStartWithWindowsChk=true"));
    EXPECT_TRUE(Has(probe, "BeforeInstall StartMenuShortcutChk=false"));
    EXPECT_TRUE(Has(probe, "OnInstall global_install_progress_elapse=0")) << "published before the thread";
    EXPECT_TRUE(fs::is_directory(folder)) << "created with its parents";
    EXPECT_FALSE(fs::exists(folders_->root + L"\\new\\step"));
    ASSERT_TRUE(installer.Press(ROLE_SYSTEM_PUSHBUTTON, kCloseName));
    ExpectEndedWith(platform::kExitOk);
}

// Too little free space: the box names the need in megabytes and the window stays, but the
// folder the check created remains.
TEST_F(InstallerWindow, RefusesTooLittleFreeSpaceAfterCreatingTheFolder) {
    env_.Set(L"WINDOW_TEST_NEED_BYTES", L"18446744073709551615");
    InstallerRun& installer = Start();
    ASSERT_TRUE(installer.SetPath(folders_->install));
    PressInstall();
    AnswerBox(L"提示", L"磁盘剩余可用空间不足,安装程序需要17592186044416.00MB的空间来完成安装！", IDOK);
    EXPECT_TRUE(StillOnFirstView());
    EXPECT_TRUE(fs::is_directory(folders_->install)) << "the folder was created before the space check";
    EXPECT_FALSE(Has(Probe(), "BeforeInstall"));
}

// A need that is not a whole number of bytes asks for no space: the install goes ahead, and
// a debug line names the value.
TEST_F(InstallerWindow, ANeedThatIsNoNumberAsksForNoSpace) {
    env_.Set(L"WINDOW_TEST_NEED_BYTES", L"lots");
    InstallerRun& installer = Start();
    ASSERT_TRUE(installer.SetPath(folders_->install));
    Hold();  // the install view stays until the test has seen it
    PressInstall();
    ASSERT_TRUE(WaitForInstallView()) << "the install started";
    EXPECT_FALSE(installer.BoxShown(L"提示"));
    Release();
    ASSERT_TRUE(WaitForCompletionView());
    ASSERT_TRUE(installer.Press(ROLE_SYSTEM_PUSHBUTTON, kCloseName));
    ExpectEndedWith(platform::kExitOk);
    EXPECT_TRUE(Has(Probe(), "BeforeComplete"));
    EXPECT_TRUE(debugrun::HasLine(installer.Result(),
                                  L"ky global_need_disk_space \"lots\" is not a number of bytes: no space is required"));
}

// Free space equal to the need is enough; one byte more is refused. The drive is S:, which
// the test's runner maps to a filesystem nothing writes to (/dev), so its free space holds
// still between this reading and the window's; C: shares its disk with the machine's builds.
TEST_F(InstallerWindow, FreeSpaceEqualToTheNeedIsEnough) {
    // A folder on the drive, made first: a drive's root is no folder an install may own.
    const std::wstring folder = L"S:\\window-free-space";
    std::error_code ignored;
    fs::create_directories(folder, ignored);
    ULARGE_INTEGER available{}, total{}, free{};
    ASSERT_TRUE(GetDiskFreeSpaceExW(L"S:\\", &available, &total, &free)) << "the runner maps drive S:";
    ASSERT_GT(free.QuadPart, 0u);

    env_.Set(L"WINDOW_TEST_NEED_BYTES", std::to_wstring(free.QuadPart + 1));
    InstallerRun& installer = Start();
    ASSERT_TRUE(installer.SetPath(folder));
    PressInstall();
    AnswerBox(L"提示", installer::NotEnoughSpaceText(free.QuadPart + 1), IDOK);
    EXPECT_TRUE(StillOnFirstView()) << "one byte more than the drive has free";
    installer_.reset();

    env_.Set(L"WINDOW_TEST_NEED_BYTES", std::to_wstring(free.QuadPart));
    InstallerRun& equal = Start();
    ASSERT_TRUE(equal.SetPath(folder));
    PressInstall();
    ASSERT_TRUE(WaitForCompletionView()) << "exactly the free space";
    EXPECT_FALSE(equal.BoxShown(L"提示"));
    EXPECT_TRUE(Has(Probe(), "BeforeInstall InstallPath=S:\\window-free-space"));
    ULARGE_INTEGER after{};
    ASSERT_TRUE(GetDiskFreeSpaceExW(L"S:\\", nullptr, nullptr, &after));
    EXPECT_EQ(after.QuadPart, free.QuadPart) << "the drive's free space moved during the test";
    fs::remove(folder, ignored);
}

// The close button and Alt+F4 ask on the first view (Cancel keeps the window, OK ends the
// run); while the install thread runs a system close is refused; on the completion view
// Alt+F4 closes without asking.
TEST_F(InstallerWindow, ClosingAsksOnTheFirstViewAndRefusesWhileInstalling) {
    InstallerRun& installer = Start();
    ASSERT_TRUE(installer.Press(ROLE_SYSTEM_PUSHBUTTON, kCloseName));
    AnswerBox(L"提醒", L"您确定要退出安装程序？", IDCANCEL);
    EXPECT_TRUE(StillOnFirstView());

    installer.Foreground();
    InstallerRun::Chord(VK_MENU, VK_F4);
    AnswerBox(L"提醒", L"您确定要退出安装程序？", IDCANCEL);
    EXPECT_TRUE(StillOnFirstView());

    ASSERT_TRUE(installer.SetPath(folders_->install));
    Hold();
    PressInstall();
    ASSERT_TRUE(WaitForInstallView());
    installer.Foreground();
    InstallerRun::Chord(VK_MENU, VK_F4);
    PostMessageW(installer.Window(), WM_CLOSE, 0, 0);  // as the taskbar's close does
    Sleep(1000);
    EXPECT_FALSE(installer.Finished()) << "the window stays while installing";
    EXPECT_FALSE(installer.BoxShown(L"提醒"));
    EXPECT_TRUE(WaitForInstallView(100));
    Release();
    ASSERT_TRUE(WaitForCompletionView());
    installer.Foreground();
    InstallerRun::Chord(VK_MENU, VK_F4);
    ExpectEndedWith(platform::kExitOk);
    EXPECT_FALSE(Has(Probe(), "AfterComplete"));

    fs::remove(probeFile_);
    const int toldBefore = listener_.received();
    InstallerRun& second = Start();
    ASSERT_TRUE(second.Press(ROLE_SYSTEM_PUSHBUTTON, kCloseName));
    AnswerBox(L"提醒", L"您确定要退出安装程序？", IDOK);
    ExpectEndedWith(platform::kExitCancelledByUser);
    EXPECT_TRUE(Probe().empty()) << "leaving the first view installs nothing";
    EXPECT_EQ(listener_.received(), toldBefore) << "and tells nobody";
}

// A slow install: the bar climbs to two steps short of its end and waits there until the
// install thread is done; the completion then follows, and starting the product runs the
// last event, which sees the published progress.
TEST_F(InstallerWindow, SlowInstallWaitsAtTwoStepsShortOfTheEnd) {
    InstallerRun& installer = Start();
    ASSERT_TRUE(installer.SetPath(folders_->install));
    Hold();
    PressInstall();
    ASSERT_TRUE(WaitForInstallView());
    // 49 ticks of 300 ms.
    ASSERT_TRUE(installer.WaitFor(ROLE_SYSTEM_PROGRESSBAR, kProgressName, [](const AccessibleNode& n) { return n.value == L"98%"; },
                                  40000));
    EXPECT_TRUE(installer.WaitFor(ROLE_SYSTEM_STATICTEXT, L"安装中...  (98％)", {}, 2000));
    Sleep(1000);  // more ticks: the bar stays
    EXPECT_EQ(Progress(), L"98%");
    EXPECT_FALSE(installer.Read(ROLE_SYSTEM_PUSHBUTTON, kStartText));
    EXPECT_EQ(listener_.received(), 0);

    Release();
    ASSERT_TRUE(WaitForCompletionView());
    EXPECT_EQ(listener_.received(), 1);
    ASSERT_TRUE(installer.Press(ROLE_SYSTEM_PUSHBUTTON, kStartText));
    ExpectEndedWith(platform::kExitOk);
    EXPECT_TRUE(Has(Probe(), "AfterComplete global_install_progress_pos=100"));
    EXPECT_TRUE(debugrun::HasLine(installer.Result(), L"ky ProcessLauncherExplorerLevel~!\r\n"));
}

// A fast install: the bar jumps to its end when the install thread is done, and the
// completion follows at the next tick instead of after the bar's whole climb.
TEST_F(InstallerWindow, FastInstallCompletesAtTheNextTick) {
    InstallerRun& installer = Start();
    ASSERT_TRUE(installer.SetPath(folders_->install));
    PressInstall();
    int highest = 0;
    bool completed = false;
    for (int i = 0; i < 600 && !completed; ++i) {
        std::wstring value = Progress();
        if (!value.empty() && value != L"100%") highest = std::max(highest, _wtoi(value.c_str()));
        completed = installer.Read(ROLE_SYSTEM_PUSHBUTTON, kStartText).has_value();
        if (!completed) Sleep(20);
    }
    ASSERT_TRUE(completed);
    EXPECT_LT(highest, 50) << "the bar did not have to climb before the completion";
    EXPECT_EQ(listener_.received(), 1);
}

// Without the completion view the product starts as soon as the bar fills, the last event
// runs and the window closes by itself.
TEST_F(InstallerWindow, WithoutCompletionViewStartsTheProductAndCloses) {
    env_.Set(L"WINDOW_TEST_NO_COMPLETION_VIEW", L"1");
    fs::create_directories(folders_->install);
    fs::copy_file(std::wstring(WINDOW_TEST_PRODUCT_DIR) + L"\\" + installtest::kMainExe,
                  folders_->install + L"\\" + installtest::kMainExe);
    InstallerRun& installer = Start();
    ASSERT_TRUE(installer.SetPath(folders_->install));
    PressInstall();
    ExpectEndedWith(platform::kExitOk);
    EXPECT_EQ(listener_.received(), 1);
    auto probe = Probe();
    EXPECT_TRUE(Has(probe, "BeforeComplete"));
    EXPECT_TRUE(Has(probe, "AfterComplete global_install_progress_pos=100"));
    bool started = false;
    for (int i = 0; i < 100 && !started; ++i, Sleep(50)) started = installtest::ProcessRuns(installtest::kMainExe);
    EXPECT_TRUE(started) << "the product was started";
}

// "/Passive": the window shows the install view and its progress at once, asks nothing
// (the licence counts as agreed), does not start the product even without the completion
// view, and closes itself with 0. The folder is "-path="'s.
TEST_F(InstallerWindow, PassiveInstallsWithoutAskingAndClosesItself) {
    fs::create_directories(folders_->install);
    fs::copy_file(std::wstring(WINDOW_TEST_PRODUCT_DIR) + L"\\" + installtest::kMainExe,
                  folders_->install + L"\\" + installtest::kMainExe);
    for (bool completionView : {true, false}) {
        SCOPED_TRACE(completionView ? "with the completion view" : "without the completion view");
        if (!completionView) env_.Set(L"WINDOW_TEST_NO_COMPLETION_VIEW", L"1");
        fs::remove(probeFile_);
        Hold();
        installer_ = std::make_unique<InstallerRun>(L"\"" + kProbeInstaller + L"\" /Passive \"-path=" +
                                                    folders_->install + L"\" " + listener_.Argument());
        ASSERT_NE(installer_->WaitForWindow(), nullptr);
        ASSERT_TRUE(WaitForInstallView()) << "the install starts by itself";
        EXPECT_FALSE(installer_->Read(ROLE_SYSTEM_PUSHBUTTON, kCloseName)) << "no close button while installing";
        Sleep(700);
        if (completionView) {
            EXPECT_FALSE(installer_->Screenshot(L"passive-install-100").empty());
        }
        Release();
        ExpectEndedWith(platform::kExitOk);
        EXPECT_EQ(listener_.received(), completionView ? 1 : 2);
        auto probe = Probe();
        EXPECT_TRUE(Has(probe, "BeforeInstall InstallPath=" + Narrow(folders_->install)));
        EXPECT_TRUE(Has(probe, "BeforeInstall LicenceChk=true"));
        EXPECT_TRUE(Has(probe, "BeforeComplete"));
        EXPECT_TRUE(Has(probe, "AfterComplete global_install_progress_pos=100"));
        EXPECT_FALSE(debugrun::HasLine(installer_->Result(), L"ky ProcessLauncherExplorerLevel~!\r\n"));
        EXPECT_FALSE(installtest::ProcessRuns(installtest::kMainExe)) << "the product was not started";
        installer_.reset();
    }
}

// A passive window shows no box: a folder it cannot use (a relative one too) ends the run
// with 5, too little free space with 112 (disk full), each before any install event.
TEST_F(InstallerWindow, PassiveRefusalsEndTheRunWithTheirCodes) {
    { std::ofstream(fs::path(folders_->root + L"\\a-file")) << "x"; }
    struct Case {
        const char* what;
        std::wstring folder, needBytes;
        DWORD exitCode;
        std::wstring why;
    };
    const std::wstring invalid = installer::kInvalidInstallPathText;
    const Case cases[] = {
        {"a file where the folder should be", folders_->root + L"\\a-file", L"1", platform::kExitInstallFailed, invalid},
        {"a network folder", L"\\\\server\\share\\folder", L"1", platform::kExitInstallFailed, invalid},
        {"a relative folder", L"relative\\folder", L"1", platform::kExitInstallFailed, invalid},
        {"a folder relative to the drive's current folder", L"C:relative", L"1", platform::kExitInstallFailed, invalid},
        {"more space than any drive has", folders_->install, L"18446744073709551615", platform::kExitDiskFull,
         installer::NotEnoughSpaceText(18446744073709551615ull)},
    };
    // The installer's current folder, which a relative folder would be taken from: one where
    // an install could go.
    const std::wstring current = folders_->root + L"\\current";
    fs::create_directories(current);
    const fs::path before = fs::current_path();
    fs::current_path(current);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        env_.Set(L"WINDOW_TEST_NEED_BYTES", c.needBytes);
        installer_ = std::make_unique<InstallerRun>(L"\"" + kProbeInstaller + L"\" /Passive \"-path=" + c.folder +
                                                    L"\" " + listener_.Argument());
        ExpectEndedWith(c.exitCode);
        EXPECT_FALSE(installer_->BoxShown(L"错误"));
        EXPECT_FALSE(installer_->BoxShown(L"提示"));
        EXPECT_TRUE(debugrun::HasLine(installer_->Result(),
                                      L"ky passive run ends with " + std::to_wstring(c.exitCode) + L": " + c.why + L"\r\n"));
        EXPECT_TRUE(Probe().empty()) << "no install event ran";
        installer_.reset();
    }
    fs::current_path(before);
    EXPECT_TRUE(fs::is_empty(current)) << "a folder was made relative to the current one";
    EXPECT_EQ(listener_.received(), 0);
}

using testsupport::ScopedScreenDpi;

// At 200 % the window is twice the skin's size and every view is drawn at that scale (the
// screenshots are kept as test output for a look).
TEST_F(InstallerWindow, ShowsTheThreeViewsAtTwiceTheScale) {
    ScopedScreenDpi dpi(192);
    InstallerRun& installer = Start();
    ASSERT_TRUE(installer.WaitFor(ROLE_SYSTEM_PUSHBUTTON, kInstallText));
    RECT client{};
    GetClientRect(installer.Window(), &client);
    EXPECT_EQ(client.right, 1200);
    EXPECT_EQ(client.bottom, 920);
    auto button = installer.Read(ROLE_SYSTEM_PUSHBUTTON, kInstallText);
    ASSERT_TRUE(button);
    EXPECT_EQ(button->location.right - button->location.left, 432) << "the install button at twice its width";
    EXPECT_FALSE(installer.Screenshot(L"init-200").empty());

    ASSERT_TRUE(installer.SetPath(folders_->install));
    Hold();
    PressInstall();
    ASSERT_TRUE(WaitForInstallView());
    Sleep(700);
    EXPECT_FALSE(installer.Screenshot(L"install-200").empty());
    Release();
    ASSERT_TRUE(WaitForCompletionView());
    Sleep(300);
    EXPECT_FALSE(installer.Screenshot(L"complete-200").empty());
}

// App id 163 cycles the install view's background through its three frames every period
// (the view's tag, 2000 ms); another app id keeps the first frame. The probe's skin has one
// solid colour per frame.
TEST_F(InstallerWindow, AnimatesTheInstallViewForAppId163Only) {
    const std::wstring animationInstaller = testsupport::BesideTestProgram(L"window_probe_animation_setup.exe");
    auto framesSeen = [&](const wchar_t* appId) {
        env_.Set(L"WINDOW_TEST_APP_ID", appId);
        installer_ = std::make_unique<InstallerRun>(L"\"" + animationInstaller + L"\" " + listener_.Argument());
        std::set<std::uint32_t> colours;
        if (!installer_->WaitForWindow()) return colours;
        EXPECT_TRUE(installer_->SetPath(folders_->install));
        Hold();
        PressInstall();
        EXPECT_TRUE(WaitForInstallView());
        for (int i = 0; i < 28; ++i, Sleep(250)) {  // seven seconds: three periods and more
            SIZE size{};
            auto pixels = installer_->CapturePixels(size);
            if (size.cx > 20 && size.cy > 100) colours.insert(pixels[100 * static_cast<size_t>(size.cx) + 20] & 0xFFFFFFu);
        }
        Release();
        EXPECT_TRUE(WaitForCompletionView());
        installer_.reset();
        return colours;
    };
    const std::uint32_t red = 0xE03030, green = 0x30C040, blue = 0x3050E0;
    EXPECT_EQ(framesSeen(L"163"), (std::set<std::uint32_t>{red, green, blue}));
    EXPECT_EQ(framesSeen(L"7"), (std::set<std::uint32_t>{red}));
}

// The folder button opens the system's folder picker at the path box's folder; the chosen
// folder gets the product's folder name unless it already ends in it; Cancel keeps the box.
// With an empty box the picker starts in the Program Files folder.
TEST_F(InstallerWindow, FolderPickerAddsTheProductFolder) {
    const std::wstring picked = folders_->root + L"\\picked", named = folders_->root + L"\\ZUZeved";
    fs::create_directories(picked);
    fs::create_directories(named);
    InstallerRun& installer = Start();
    struct Case { std::wstring chosen, box; } cases[] = {{picked, picked + L"\\ZUZeved"}, {named, named}};
    for (const Case& c : cases) {
        ASSERT_TRUE(installer.PressFolderButton());
        HWND picker = installer.WaitForFolderPicker();
        ASSERT_NE(picker, nullptr) << "the folder picker opens";
        InstallerRun::Choose(picker, c.chosen);
        const std::wstring box = c.box;
        EXPECT_TRUE(installer.WaitFor(ROLE_SYSTEM_TEXT, kPathBoxName, [&box](const AccessibleNode& n) { return n.value == box; },
                                      10000))
            << Narrow(c.chosen) << " -> " << Narrow(installer.PathText());
    }

    ASSERT_TRUE(installer.PressFolderButton());
    HWND picker = installer.WaitForFolderPicker();
    ASSERT_NE(picker, nullptr);
    PostMessageW(picker, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
    for (int i = 0; i < 100 && installer.WaitForFolderPicker(0); ++i) Sleep(20);
    EXPECT_EQ(installer.PathText(), named) << "Cancel keeps the box";

    ASSERT_TRUE(installer.SetPath(L""));
    ASSERT_TRUE(installer.PressFolderButton());
    picker = installer.WaitForFolderPicker();
    ASSERT_NE(picker, nullptr);
    PostMessageW(picker, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
    for (int i = 0; i < 100 && installer.WaitForFolderPicker(0); ++i) Sleep(20);
    ASSERT_TRUE(installer.Press(ROLE_SYSTEM_PUSHBUTTON, kCloseName));
    AnswerBox(L"提醒", L"您确定要退出安装程序？", IDOK);
    ExpectEndedWith(platform::kExitCancelledByUser);
    EXPECT_TRUE(debugrun::HasLine(installer.Result(), L"ky " + installtest::SpecialFolder(CSIDL_PROGRAM_FILES)))
        << "an empty box opens the picker in the Program Files folder";
}

}  // namespace

namespace {

const std::wstring kProbeBoxCaption = L"探针";
const std::wstring kNoThreadInstaller = testsupport::BesideTestProgram(L"window_probe_no_thread_setup.exe");
constexpr UINT kInstallDoneMessage = 11032;

struct BoxCount {
    std::wstring caption;
    int count = 0;
};

BOOL CALLBACK CountBox(HWND window, LPARAM param) {
    auto* boxes = reinterpret_cast<BoxCount*>(param);
    wchar_t className[32] = {}, caption[256] = {};
    GetClassNameW(window, className, 32);
    GetWindowTextW(window, caption, 256);
    if (wcscmp(className, L"#32770") == 0 && IsWindowVisible(window) && boxes->caption == caption &&
        windowtest::OwnedByOurChild(window))
        ++boxes->count;
    return TRUE;
}

int BoxesCaptioned(const std::wstring& caption) {
    BoxCount boxes{caption};
    EnumWindows(CountBox, reinterpret_cast<LPARAM>(&boxes));
    return boxes.count;
}

int Count(const std::vector<std::string>& lines, const std::string& line) {
    return static_cast<int>(std::count(lines.begin(), lines.end(), line));
}

}  // namespace

// The before-install event's box belongs to the window and keeps it disabled; a second press
// of the install button that reaches the window meanwhile (a screen reader's default action)
// starts nothing: one before-install event, one install thread, and the globals the first
// one wrote are those the install sees.
TEST_F(InstallerWindow, ASecondPressWhileTheBeforeInstallBoxShowsStartsNoSecondInstall) {
    env_.Set(L"WINDOW_PROBE_BEFORE_INSTALL_BOX", L"1");
    InstallerRun& installer = Start();
    ASSERT_TRUE(installer.SetPath(folders_->install));
    Hold();
    PressInstall();
    auto box = installer.WaitForBox(kProbeBoxCaption);
    ASSERT_TRUE(box) << "the before-install event asks";
    EXPECT_EQ(GetWindow(box->window, GW_OWNER), installer.Window()) << "the script's box is the window's";
    EXPECT_FALSE(IsWindowEnabled(installer.Window())) << "so the window takes no input while it shows";
    EXPECT_FALSE(installer.Screenshot(L"before-install-box").empty());

    EXPECT_TRUE(installer.Press(ROLE_SYSTEM_PUSHBUTTON, kInstallText)) << "the press reaches the window";
    // A press that started a second install would ask a second time.
    for (int i = 0; i < 100 && BoxesCaptioned(kProbeBoxCaption) < 2; ++i) Sleep(20);
    EXPECT_EQ(BoxesCaptioned(kProbeBoxCaption), 1);
    InstallerRun::Answer(*box, IDOK);
    ASSERT_TRUE(WaitForInstallView());
    EXPECT_TRUE(IsWindowEnabled(installer.Window()));
    EXPECT_FALSE(installer.WaitForBox(kProbeBoxCaption, 1000)) << "no second box";
    Release();
    ASSERT_TRUE(WaitForCompletionView());
    ASSERT_TRUE(installer.Press(ROLE_SYSTEM_PUSHBUTTON, kStartText));
    ExpectEndedWith(platform::kExitOk);

    const auto probe = Probe();
    EXPECT_EQ(Count(probe, "BeforeInstall"), 1);
    EXPECT_EQ(Count(probe, "OnInstall"), 1) << "one install thread";
    EXPECT_EQ(Count(probe, "BeforeComplete"), 1);
    EXPECT_EQ(Count(probe, "AfterComplete"), 1);
    EXPECT_TRUE(Has(probe, "BeforeInstallAnswered 1 global_install_path=" + Narrow(folders_->install)));
    EXPECT_TRUE(Has(probe, "AfterComplete global_install_progress_pos=100")) << "the bar was not put back";
}

// Install-done messages and closes with the window's own codes that the window did not
// send: on the first view, while installing and on the completion view, each is taken for
// what it is (a stray done message does nothing; a close from outside asks, is refused
// while installing, and passes once the install is done).
TEST_F(InstallerWindow, StrayDoneAndCloseMessagesActOnlyInTheirOwnStage) {
    InstallerRun& installer = Start();
    const HWND window = installer.Window();
    PostMessageW(window, kInstallDoneMessage, 0, 0);
    EXPECT_FALSE(WaitForInstallView(1000));
    EXPECT_FALSE(installer.Read(ROLE_SYSTEM_PUSHBUTTON, kStartText)) << "no completion without an install";
    for (WPARAM code : {WPARAM{1}, WPARAM{2}}) {  // the completion's and the confirmed cancel's
        PostMessageW(window, WM_CLOSE, code, 0);
        AnswerBox(L"提醒", L"您确定要退出安装程序？", IDCANCEL);
        EXPECT_TRUE(StillOnFirstView()) << "code " << code;
    }
    EXPECT_EQ(listener_.received(), 0);

    ASSERT_TRUE(installer.SetPath(folders_->install));
    Hold();
    PressInstall();
    ASSERT_TRUE(WaitForInstallView());
    for (LPARAM sender : {LPARAM{0}, static_cast<LPARAM>(GetCurrentThreadId())})
        PostMessageW(window, kInstallDoneMessage, 0, sender);
    PostMessageW(window, WM_CLOSE, 1, 0);
    PostMessageW(window, WM_CLOSE, 2, 0);
    EXPECT_FALSE(WaitForCompletionView(2000)) << "only the install thread's end completes the install";
    EXPECT_FALSE(installer.Finished()) << "the window stays while installing";
    EXPECT_FALSE(installer.BoxShown(L"提醒"));
    EXPECT_TRUE(WaitForInstallView(100));
    EXPECT_EQ(listener_.received(), 0);
    EXPECT_FALSE(Has(Probe(), "BeforeComplete"));
    Release();
    ASSERT_TRUE(WaitForCompletionView());
    EXPECT_EQ(listener_.received(), 1);

    PostMessageW(window, kInstallDoneMessage, 0, 0);
    Sleep(700);  // two ticks: a done message taken now would complete a second time
    EXPECT_EQ(listener_.received(), 1);
    PostMessageW(window, WM_CLOSE, 2, 0);
    ExpectEndedWith(platform::kExitOk);
    EXPECT_FALSE(Has(Probe(), "AfterComplete")) << "closing is not starting the product";
}

// An install thread that cannot start (the probe built with no_worker_thread.cpp): the user
// is told, the first view stays usable, and the run ends as failed when the window closes.
TEST_F(InstallerWindow, AnInstallThreadThatCannotStartIsToldAndTheRunEndsAsFailed) {
    installer_ = std::make_unique<InstallerRun>(L"\"" + kNoThreadInstaller + L"\" " + listener_.Argument());
    InstallerRun& installer = *installer_;
    ASSERT_NE(installer.WaitForWindow(), nullptr);
    ASSERT_TRUE(installer.SetPath(folders_->install));
    PressInstall();
    AnswerBox(L"错误", L"安装程序无法开始安装（系统资源不足）。请关闭其他程序后重试。", IDOK);
    EXPECT_TRUE(StillOnFirstView());
    EXPECT_TRUE(installer.WaitFor(ROLE_SYSTEM_PUSHBUTTON, kInstallText, Enabled));
    EXPECT_TRUE(installer.ReadAll(ROLE_SYSTEM_PROGRESSBAR).empty()) << "the install view is not shown";
    EXPECT_TRUE(installer.Read(ROLE_SYSTEM_PUSHBUTTON, kCloseName)) << "the close button is back";
    EXPECT_FALSE(installer.Screenshot(L"no-install-thread").empty());
    // The first view takes another try.
    PressInstall();
    AnswerBox(L"错误", L"安装程序无法开始安装（系统资源不足）。请关闭其他程序后重试。", IDOK);
    EXPECT_TRUE(StillOnFirstView());
    const auto probe = Probe();
    EXPECT_EQ(Count(probe, "BeforeInstall"), 2);
    EXPECT_FALSE(Has(probe, "OnInstall"));
    ASSERT_TRUE(installer.Press(ROLE_SYSTEM_PUSHBUTTON, kCloseName));
    AnswerBox(L"提醒", L"您确定要退出安装程序？", IDOK);
    ExpectEndedWith(platform::kExitInstallFailed);
    EXPECT_EQ(listener_.received(), 0) << "nobody is told of an install that never ran";
}
