// The product's uninstaller with its window, after a real silent install, under Wine and
// Xvfb: the page is driven as people use it (controls found and pressed through its
// accessibility interface, the free text typed with real keys), and each view is kept as a
// screenshot under test-output/window. The feedback and the uninstall report go to the
// loopback recorders of loopback_server.py.
//
// uninstall_page_setup's settings show the confirmation view, and its uninstall script
// waits while the file named by UNINSTALL_TEST_HOLD exists; install_test_setup has the
// shipped settings, which leave the confirmation view out.
#include <gtest/gtest.h>

#include <winsock2.h>
#include <windows.h>
#include <tlhelp32.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>

#include "error_box.h"
#include "install_test_support.h"
#include "installer_window.h"
#include "platform/exit_codes.h"
#include "uninstaller/uninstall_exit_codes.h"
#include "process_wait.h"
#include "screen_dpi.h"
#include "test_files.h"
#include "wait_until.h"

namespace fs = std::filesystem;
using namespace installtest;
using windowtest::InstallerRun;

namespace {

const std::wstring kShippedInstaller = testsupport::BesideTestProgram(L"install_test_setup.exe");
const std::wstring kPageInstaller = testsupport::BesideTestProgram(L"uninstall_page_setup.exe");
const std::wstring kSuggestionBox = L"其他原因或建议";
const std::wstring kUpgradeInstaller = testsupport::BesideTestProgram(L"upgrade_test_setup.exe");

size_t Count(const std::string& text, const std::string& part) {
    size_t count = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size())) ++count;
    return count;
}

// The request the feedback endpoint received, if any.
std::optional<std::string> RecordedFeedback() {
    const std::wstring path = Env(L"H5_HTTP_RECORDS") + L"\\add.txt";
    if (!fs::exists(path)) return std::nullopt;
    return testsupport::ReadWholeFile(path);
}

std::string Body(const std::string& request) {
    size_t cut = request.find("\r\n\r\n");
    return cut == std::string::npos ? std::string() : request.substr(cut + 4);
}

// Whether window belongs to an uninstaller's private copy in the Windows folder's Temp (the
// uninstaller this test starts hands its work to that copy and ends).
bool OfPrivateCopy(HWND window) {
    DWORD pid = 0;
    GetWindowThreadProcessId(window, &pid);
    HANDLE process = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, pid);
    if (!process) return false;
    wchar_t image[MAX_PATH] = {};
    DWORD size = MAX_PATH;
    BOOL named = QueryFullProcessImageNameW(process, 0, image, &size);
    CloseHandle(process);
    wchar_t windows[MAX_PATH] = {};
    UINT length = GetSystemWindowsDirectoryW(windows, MAX_PATH);
    const std::wstring prefix = std::wstring(windows, length) + L"\\Temp\\Uninst{";
    return named && size > prefix.size() && _wcsnicmp(image, prefix.c_str(), prefix.size()) == 0;
}

// Every running Uninstall.exe with its parent and image, to say which one did not end.
std::string RunningUninstallers() {
    std::string list;
    HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
    if (snapshot == INVALID_HANDLE_VALUE) return list;
    PROCESSENTRY32W entry{};
    entry.dwSize = sizeof entry;
    for (BOOL more = Process32FirstW(snapshot, &entry); more; more = Process32NextW(snapshot, &entry)) {
        if (_wcsicmp(entry.szExeFile, L"Uninstall.exe") != 0) continue;
        wchar_t image[MAX_PATH] = {};
        DWORD size = MAX_PATH;
        if (HANDLE process = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, entry.th32ProcessID)) {
            QueryFullProcessImageNameW(process, 0, image, &size);
            CloseHandle(process);
        }
        list += "running: pid " + std::to_string(entry.th32ProcessID) + ", parent " +
                std::to_string(entry.th32ParentProcessID) + ", " + Narrow(image) + "\n";
    }
    CloseHandle(snapshot);
    return list;
}

// The time of day, in milliseconds, of the first log line that holds part; -1 when none.
// Lines begin "[YYYY-MM-DD HH:MM:SS.mmm]".
long LogTimeOf(const std::string& log, const std::string& part) {
    for (const std::string& line : Lines(log)) {
        if (line.find(part) == std::string::npos || line.size() < 24 || line[0] != '[') continue;
        int hours = 0, minutes = 0, seconds = 0, milliseconds = 0;
        if (sscanf(line.c_str() + 12, "%d:%d:%d.%d", &hours, &minutes, &seconds, &milliseconds) != 4) return -1;
        return ((hours * 60L + minutes) * 60L + seconds) * 1000L + milliseconds;
    }
    return -1;
}

// A free loopback TCP port: one that takes connections into its backlog and never answers
// (listening, nobody accepts), or one nobody listens on (connections are refused).
class LoopbackPort {
public:
    explicit LoopbackPort(bool listening) {
        WSADATA data;
        started_ = WSAStartup(MAKEWORD(2, 2), &data) == 0;
        socket_ = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        int size = sizeof address;
        if (socket_ == INVALID_SOCKET || bind(socket_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
            getsockname(socket_, reinterpret_cast<sockaddr*>(&address), &size) != 0)
            return;
        port_ = ntohs(address.sin_port);
        if (listening) {
            if (listen(socket_, 8) != 0) port_ = 0;
        } else {
            closesocket(socket_);
            socket_ = INVALID_SOCKET;
        }
    }
    ~LoopbackPort() {
        if (socket_ != INVALID_SOCKET) closesocket(socket_);
        if (started_) WSACleanup();
    }
    LoopbackPort(const LoopbackPort&) = delete;
    LoopbackPort& operator=(const LoopbackPort&) = delete;
    unsigned short Port() const { return port_; }

private:
    bool started_ = false;
    SOCKET socket_ = INVALID_SOCKET;
    unsigned short port_ = 0;
};

class UninstallPage : public ProductTest {
protected:
    void SetUp() override {
        CoInitialize(nullptr);
        ProductTest::SetUp();
    }
    void TearDown() override {
        page_.reset();
        ProductTest::TearDown();
        CoUninitialize();
    }

    void InstallSilently(const std::wstring& installer) {
        run_.emplace(L"page");
        auto result = run_->Install(installer);
        ASSERT_TRUE(result.started);
        ASSERT_EQ(result.exitCode, static_cast<DWORD>(platform::kExitOk));
        ASSERT_TRUE(fs::exists(Folder() + L"\\Uninstall.exe"));
        run_->SetEnvironment(env_, run_->folders.temp);
    }
    // Starts Uninstall.exe from the install folder, as the uninstall entry and the start
    // menu's link do, and waits for the page of its private copy.
    InstallerRun& StartUninstaller() {
        windowtest::WindowOf window;
        window.className = L"CDlgUninstall";
        window.ours = [](HWND shown) { return OfPrivateCopy(shown); };
        window.outlivesStartedProgram = true;
        page_ = std::make_unique<InstallerRun>(L"\"" + Folder() + L"\\Uninstall.exe\"", std::move(window), 60000);
        EXPECT_NE(page_->WaitForWindow(60000), nullptr) << "no page";
        return *page_;
    }
    // The page closes, the private copy ends, and the uninstaller that started it ends with
    // the copy's exit code.
    void ExpectPageEnds(DWORD exitCode = platform::kExitOk) {
        EXPECT_TRUE(page_->WaitForWindowGone(60000)) << "the page stays";
        EXPECT_TRUE(snapshot::WaitForProcessesNamed(L"Uninstall.exe", 60000))
            << "the uninstaller's copy runs on\n" << RunningUninstallers() << Log();
        EXPECT_EQ(page_->Result().exitCode, exitCode) << "the copy's code";
    }
    void Screenshot(const std::wstring& name) { EXPECT_FALSE(page_->Screenshot(name).empty()) << Narrow(name); }
    // Every control the page shows lies whole inside its window.
    void ExpectControlsInside() {
        RECT client{};
        ASSERT_TRUE(GetClientRect(page_->Window(), &client));
        MapWindowPoints(page_->Window(), nullptr, reinterpret_cast<POINT*>(&client), 2);
        int seen = 0;
        for (long role : {ROLE_SYSTEM_PUSHBUTTON, ROLE_SYSTEM_CHECKBUTTON, ROLE_SYSTEM_STATICTEXT, ROLE_SYSTEM_TEXT,
                          ROLE_SYSTEM_PROGRESSBAR, ROLE_SYSTEM_ALERT}) {
            for (const windowtest::AccessibleNode& node : page_->ReadAll(role)) {
                const RECT& at = node.location;
                if (!node.Shown() || at.right <= at.left || at.bottom <= at.top) continue;
                ++seen;
                EXPECT_TRUE(at.left >= client.left && at.top >= client.top && at.right <= client.right &&
                            at.bottom <= client.bottom)
                    << Narrow(node.name) << " at " << at.left << "," << at.top << "-" << at.right << "," << at.bottom
                    << " outside " << client.left << "," << client.top << "-" << client.right << "," << client.bottom;
            }
        }
        EXPECT_GT(seen, 2) << "no controls read";
    }
    // A screen reader can say what every control it can reach on the view shown is.
    void ExpectEveryFocusableNamed(const char* view) {
        for (const windowtest::TreeRow& row : page_->ShownTree())
            EXPECT_FALSE((row.states & STATE_SYSTEM_FOCUSABLE) && row.name.empty()) << view << ": " << windowtest::Describe(row);
    }
    bool Shows(long role, const std::wstring& name, DWORD timeoutMs = 20000) {
        return page_->WaitFor(role, name, {}, timeoutMs);
    }
    bool Tick(const std::wstring& reason) {
        return page_->Press(ROLE_SYSTEM_CHECKBUTTON, reason) &&
               page_->WaitFor(ROLE_SYSTEM_CHECKBUTTON, reason, [](const auto& node) { return node.Checked(); });
    }
    void TypeSuggestion(const std::wstring& text) {
        page_->Foreground();
        ASSERT_TRUE(page_->Focus(ROLE_SYSTEM_TEXT, kSuggestionBox));
        InstallerRun::Type(text);
        auto typed = [&](const windowtest::AccessibleNode& node) { return node.value == text; };
        EXPECT_TRUE(page_->WaitFor(ROLE_SYSTEM_TEXT, kSuggestionBox, typed)) << "the typed text is in the box";
    }
    // The uninstall script waits while the file returned exists (uninstall_page_setup's).
    std::wstring HoldUninstall() {
        const std::wstring hold = run_->folders.root + L"\\hold";
        { std::ofstream(fs::path(hold)) << "hold"; }
        env_.Set(L"UNINSTALL_TEST_HOLD", hold);
        return hold;
    }
    const std::wstring& Folder() const { return run_->folders.install; }
    bool Installed() const {
        return fs::exists(Folder() + L"\\" + kMainExe) &&
               RegString(HKEY_LOCAL_MACHINE, kUninstallKey, L"InstallLocation").has_value();
    }
    bool Removed() const {
        return !fs::exists(Folder()) && !RegString(HKEY_LOCAL_MACHINE, kUninstallKey, L"InstallLocation") &&
               !RegString(HKEY_LOCAL_MACHINE, kProductKey, L"AppPath");
    }
    std::string Log() const { return TodaysLog(run_->folders.temp); }
    std::string UninstallReport() const {
        const std::wstring path = Env(L"H5_HTTP_RECORDS") + L"\\UnInstallStat.txt";
        return fs::exists(path) ? testsupport::ReadWholeFile(path) : std::string();
    }

    std::optional<InstallRun> run_;
    ScopedEnvironment env_;
    std::unique_ptr<InstallerRun> page_;

    friend void UninstallWithFeedbackOutOfReach(UninstallPage& test, bool listening);
};

void UninstallWithFeedbackOutOfReach(UninstallPage& test, bool listening) {
    LoopbackPort port(listening);
    ASSERT_NE(port.Port(), 0);
    test.InstallSilently(kPageInstaller);
    if (::testing::Test::HasFatalFailure()) return;
    test.env_.Set(L"INSTALL_TEST_REASON_URL",
                  L"http://127.0.0.1:" + std::to_wstring(port.Port()) + L"/api/v1/feedback/add");
    InstallerRun& page = test.StartUninstaller();
    ASSERT_TRUE(test.Shows(ROLE_SYSTEM_PUSHBUTTON, L"卸载"));
    ASSERT_TRUE(test.Tick(L"弹窗提醒太多"));
    ASSERT_TRUE(page.Press(ROLE_SYSTEM_PUSHBUTTON, L"卸载"));
    ASSERT_TRUE(test.Shows(ROLE_SYSTEM_PUSHBUTTON, L"完成", 120000)) << "the completion view\n" << test.Log();
    EXPECT_TRUE(test.Removed());
    test.Screenshot(listening ? L"uninstall-done-feedback-unanswered" : L"uninstall-done-feedback-refused");
    ASSERT_TRUE(page.Press(ROLE_SYSTEM_PUSHBUTTON, L"完成"));
    test.ExpectPageEnds();

    const std::string log = test.Log();
    EXPECT_TRUE(Contains(log, "uninstall finished: exit code 0")) << log;
    EXPECT_TRUE(Contains(log, "] log:uninstall feedback not sent\r\n")) << log;
    const long asked = LogTimeOf(log, "log:uninstall ORVSE_FeedBack");
    const long ended = LogTimeOf(log, "log:uninstall feedback not sent");
    ASSERT_GE(asked, 0) << log;
    ASSERT_GE(ended, asked) << log;
    EXPECT_LE(ended - asked, 30000) << "the feedback held the uninstall for " << ended - asked << " ms";
    EXPECT_FALSE(RecordedFeedback()) << "the feedback reached the recorder";
}

// Confirmation view: two reasons ticked and a line typed, then "卸载": the progress view,
// the completion view, the product gone, the uninstall report and the feedback sent with
// the reasons and the text.
TEST_F(UninstallPage, ConfirmedWithReasonsAndTextRemovesTheProductAndSendsThem) {
    InstallSilently(kPageInstaller);
    InstallerRun& page = StartUninstaller();
    ASSERT_TRUE(Shows(ROLE_SYSTEM_PUSHBUTTON, L"卸载"));
    EXPECT_TRUE(Shows(ROLE_SYSTEM_STATICTEXT, std::wstring(L"确定要卸载") + kProductName + L"吗？"));
    EXPECT_TRUE(Shows(ROLE_SYSTEM_PUSHBUTTON, L"取消"));
    Screenshot(L"uninstall-confirm");
    EXPECT_TRUE(Installed()) << "nothing goes before the user confirms";

    ASSERT_TRUE(Tick(L"清理效果不明显"));
    ASSERT_TRUE(Tick(L"弹窗提醒太多"));
    EXPECT_FALSE(page.Read(ROLE_SYSTEM_CHECKBUTTON, L"占用电脑资源过多")->Checked());
    TypeSuggestion(L"希望增加\"定时清理\"功能");
    Screenshot(L"uninstall-confirm-filled");

    ASSERT_TRUE(page.Press(ROLE_SYSTEM_PUSHBUTTON, L"卸载"));
    ASSERT_TRUE(Shows(ROLE_SYSTEM_PUSHBUTTON, L"完成", 120000)) << "the completion view";
    EXPECT_TRUE(Shows(ROLE_SYSTEM_ALERT, std::wstring(kProductName) + L"已卸载")) << "the headline, announced";
    EXPECT_FALSE(page.Read(ROLE_SYSTEM_CHECKBUTTON, L"清理效果不明显")) << "the reasons were asked already";
    Screenshot(L"uninstall-done");
    EXPECT_TRUE(Removed());
    EXPECT_EQ(UninstallReport().rfind("POST /api/UnInstallStat HTTP/1.1\r\n", 0), 0u) << UninstallReport();

    auto feedback = RecordedFeedback();
    ASSERT_TRUE(feedback) << "no feedback arrived\n" << Log();
    EXPECT_EQ(feedback->rfind("POST /api/v1/feedback/add HTTP/1.1\r\n", 0), 0u) << *feedback;
    EXPECT_EQ(Body(*feedback), u8"{\"appid\":163,\"version\":\"1.0.0.48\",\"reasons\":\"清理效果不明显；弹窗提醒太多\","
                               u8"\"suggestion\":\"希望增加\\u0022定时清理\\u0022功能\"}");

    ASSERT_TRUE(page.Press(ROLE_SYSTEM_PUSHBUTTON, L"完成"));
    ExpectPageEnds();
    const std::string log = Log();
    EXPECT_EQ(Count(log, "] log:uninstall feedback sent\r\n"), 1u) << log;
    EXPECT_TRUE(Contains(log, "uninstall finished: exit code 0")) << log;
}

// The confirmation view as a screen reader finds it: its texts and controls straight below
// the window, in reading order, every focusable one named. Tab and Shift+Tab walk the
// controls in that order (round), Space ticks, and Esc cancels as the close button does.
TEST_F(UninstallPage, ScreenReaderAndKeyboardReachEveryControlInReadingOrder) {
    InstallSilently(kPageInstaller);
    InstallerRun& page = StartUninstaller();
    ASSERT_TRUE(Shows(ROLE_SYSTEM_PUSHBUTTON, L"卸载"));
    const std::wstring product = kProductName;
    const long focusable = STATE_SYSTEM_FOCUSABLE;
    const std::vector<std::wstring> reasons = {L"清理效果不明显", L"占用电脑资源过多", L"弹窗提醒太多",
                                               L"已有其他清理软件", L"暂时用不到了"};
    std::vector<windowtest::TreeRow> expected = {
        {ROLE_SYSTEM_STATICTEXT, product + L" 卸载", 0},
        {ROLE_SYSTEM_STATICTEXT, L"确定要卸载" + product + L"吗？", 0},
        {ROLE_SYSTEM_STATICTEXT, L"卸载将删除程序文件、快捷方式和开机启动项，您的个人文件会保留。", 0},
        {ROLE_SYSTEM_STATICTEXT, L"能告诉我们您卸载的原因吗？（选填）", 0}};
    for (const std::wstring& reason : reasons) expected.push_back({ROLE_SYSTEM_CHECKBUTTON, reason, focusable});
    for (const windowtest::TreeRow& row : std::vector<windowtest::TreeRow>{
             {ROLE_SYSTEM_STATICTEXT, L"其他原因或建议：", 0},
             {ROLE_SYSTEM_TEXT, kSuggestionBox, focusable},
             {ROLE_SYSTEM_PUSHBUTTON, L"取消", focusable},
             {ROLE_SYSTEM_PUSHBUTTON, L"卸载", focusable},
             {ROLE_SYSTEM_PUSHBUTTON, L"最小化", focusable},
             {ROLE_SYSTEM_PUSHBUTTON, L"关闭", focusable}})
        expected.push_back(row);
    const std::vector<windowtest::TreeRow> seen = page.ShownTree();
    EXPECT_EQ(seen.size(), expected.size());
    for (std::size_t i = 0; i < std::min(seen.size(), expected.size()); ++i)
        EXPECT_TRUE(seen[i] == expected[i]) << "row " << i << ": seen " << windowtest::Describe(seen[i]) << ", expected "
                                            << windowtest::Describe(expected[i]);
    EXPECT_EQ(page.FocusedName(), L"卸载") << "the page opens with its uninstall button focused";

    page.Foreground();
    auto focusAfter = [&](bool shift) {
        const std::wstring before = page.FocusedName();
        if (shift) InstallerRun::Chord(VK_SHIFT, VK_TAB);
        else InstallerRun::Press(VK_TAB);
        std::wstring now = page.FocusedName();
        for (int i = 0; i < 40 && now == before; ++i, Sleep(25)) now = page.FocusedName();
        return now;
    };
    std::vector<std::wstring> order = reasons;
    order.push_back(kSuggestionBox);
    order.push_back(L"取消");
    order.push_back(L"卸载");
    std::vector<std::wstring> forward, backward;
    for (std::size_t i = 0; i < order.size(); ++i) forward.push_back(focusAfter(false));
    EXPECT_EQ(forward, order) << "from the uninstall button, Tab goes round to the first reason";
    for (std::size_t i = 0; i < order.size(); ++i) backward.push_back(focusAfter(true));
    std::vector<std::wstring> reversed(order.rbegin() + 1, order.rend());
    reversed.push_back(order.back());
    EXPECT_EQ(backward, reversed);
    ASSERT_TRUE(page.Focus(ROLE_SYSTEM_CHECKBUTTON, reasons[1]));
    InstallerRun::Press(VK_SPACE);
    EXPECT_TRUE(page.WaitFor(ROLE_SYSTEM_CHECKBUTTON, reasons[1], [](const auto& node) { return node.Checked(); }));
    Screenshot(L"uninstall-keyboard-focus");

    InstallerRun::Press(VK_ESCAPE);
    ExpectPageEnds(platform::kExitCancelledByUser);
    EXPECT_TRUE(Installed()) << "Esc cancels: nothing was removed";
    EXPECT_TRUE(Contains(Log(), "uninstall finished: exit code 1602"));
}

// "取消" on the confirmation view: the page closes, nothing is removed, nothing is sent, and
// the uninstall ends with the cancelled code. The close button does the same.
TEST_F(UninstallPage, CancelOnTheConfirmationViewRemovesNothing) {
    InstallSilently(kPageInstaller);
    const auto files = ReadTree(Folder());
    for (const wchar_t* button : {L"取消", L"关闭"}) {
        SCOPED_TRACE(Narrow(button));
        InstallerRun& page = StartUninstaller();
        ASSERT_TRUE(Shows(ROLE_SYSTEM_PUSHBUTTON, L"卸载"));
        ASSERT_TRUE(Tick(L"暂时用不到了"));
        ASSERT_TRUE(page.Press(ROLE_SYSTEM_PUSHBUTTON, button));
        ExpectPageEnds(platform::kExitCancelledByUser);
        EXPECT_EQ(ReadTree(Folder()), files) << "files were removed";
        EXPECT_TRUE(Installed());
        EXPECT_TRUE(RegString(HKEY_LOCAL_MACHINE, kProductKey, L"AppPath"));
        EXPECT_TRUE(UninstallReport().empty()) << "an uninstall was reported";
        EXPECT_FALSE(RecordedFeedback()) << "feedback of a cancelled uninstall";
    }
    const std::string log = Log();
    EXPECT_EQ(Count(log, "uninstall cancelled by the user"), 2u) << log;
    EXPECT_EQ(Count(log, "uninstall finished: exit code 1602"), 2u) << log;
    EXPECT_FALSE(Contains(log, "uninstall ORVSE_OnUninstall")) << log;
}

// While the uninstall works, Alt+F4 and the taskbar's close are refused and the page stays
// on its progress view; afterwards "完成" with nothing ticked or typed sends no feedback.
TEST_F(UninstallPage, RefusesToCloseWhileItWorksAndSendsNoFeedbackWithoutReasons) {
    InstallSilently(kPageInstaller);
    const std::wstring hold = HoldUninstall();
    InstallerRun& page = StartUninstaller();
    ASSERT_TRUE(Shows(ROLE_SYSTEM_PUSHBUTTON, L"卸载"));
    ASSERT_TRUE(page.Press(ROLE_SYSTEM_PUSHBUTTON, L"卸载"));
    ASSERT_TRUE(Shows(ROLE_SYSTEM_STATICTEXT, std::wstring(L"正在卸载") + kProductName)) << "the progress view";
    EXPECT_FALSE(page.Read(ROLE_SYSTEM_PUSHBUTTON, L"关闭")) << "no close button while working";
    Screenshot(L"uninstall-progress");
    ExpectEveryFocusableNamed("progress view");
    EXPECT_EQ(page.FocusedName(), std::wstring(L"正在卸载") + kProductName) << "the view's first text has the focus";

    page.Foreground();
    InstallerRun::Chord(VK_MENU, VK_F4);
    PostMessageW(page.Window(), WM_CLOSE, 0, 0);  // as the taskbar's close does
    auto refusedTwice = [&] { return Count(Log(), "close refused while uninstalling") == 2; };
    EXPECT_TRUE(testsupport::WaitUntil(refusedTwice, 10000, 50)) << Log();
    EXPECT_FALSE(page.WindowGone()) << "the page closed while working";
    EXPECT_TRUE(Shows(ROLE_SYSTEM_STATICTEXT, std::wstring(L"正在卸载") + kProductName, 100));
    EXPECT_TRUE(Installed()) << "held: nothing removed yet";

    fs::remove(hold);
    ASSERT_TRUE(Shows(ROLE_SYSTEM_PUSHBUTTON, L"完成", 120000)) << "the completion view";
    ExpectEveryFocusableNamed("completion view");
    EXPECT_EQ(page.FocusedName(), L"完成");
    EXPECT_TRUE(Removed());
    ASSERT_TRUE(page.Press(ROLE_SYSTEM_PUSHBUTTON, L"完成"));
    ExpectPageEnds();
    EXPECT_FALSE(RecordedFeedback()) << "feedback without reasons";
    const std::string log = Log();
    EXPECT_FALSE(Contains(log, "uninstall ORVSE_FeedBack")) << log;
    EXPECT_TRUE(Contains(log, "uninstall finished: exit code 0")) << log;
}

// The shipped settings: no confirmation view, the uninstall starts with the page, and the
// completion view asks for the reasons; a ticked one goes out when the user finishes.
TEST_F(UninstallPage, WithoutStartPromptUninstallsAtOnceAndAsksAfterwards) {
    InstallSilently(kShippedInstaller);
    InstallerRun& page = StartUninstaller();
    ASSERT_TRUE(Shows(ROLE_SYSTEM_PUSHBUTTON, L"完成", 120000)) << "the completion view";
    EXPECT_FALSE(page.Read(ROLE_SYSTEM_PUSHBUTTON, L"卸载")) << "a confirmation view";
    EXPECT_TRUE(Removed());
    ASSERT_TRUE(Shows(ROLE_SYSTEM_CHECKBUTTON, L"暂时用不到了")) << "the reasons on the completion view";
    EXPECT_FALSE(RecordedFeedback()) << "feedback before the user gave any";
    ASSERT_TRUE(Tick(L"暂时用不到了"));
    Screenshot(L"uninstall-done-reasons");

    ASSERT_TRUE(page.Press(ROLE_SYSTEM_PUSHBUTTON, L"完成"));
    ExpectPageEnds();
    auto feedback = RecordedFeedback();
    ASSERT_TRUE(feedback) << "no feedback arrived\n" << Log();
    EXPECT_EQ(Body(*feedback),
              u8"{\"appid\":163,\"version\":\"1.0.0.48\",\"reasons\":\"暂时用不到了\",\"suggestion\":\"\"}");
    EXPECT_TRUE(Contains(Log(), "uninstall finished: exit code 0")) << Log();
}


// After an upgrade killed as its extraction starts (version A's uninstaller and its scripts are
// still in place), the uninstaller's copy puts version A back before its page opens, and the page says so in one line, an alert, left of the
// confirmation view's buttons; a start with nothing to put back shows no such line.
TEST_F(UninstallPage, AfterAKilledUpgradeSaysItWasPutBack) {
    InstallSilently(kPageInstaller);
    for (const bool killFirst : {false, true}) {
        SCOPED_TRACE(killFirst ? "after a killed upgrade" : "with nothing to put back");
        if (killFirst) {
            auto killed = debugrun::RunAndCapture(run_->Command(kUpgradeInstaller, L"/Unattended"), 180000,
                                                  L"UnCompress App.7z to");
            ASSERT_TRUE(killed.killed) << "the line never came";
            ASSERT_TRUE(fs::exists(Folder() + L".backup")) << "the journal is left for the next run";
        }
        InstallerRun& page = StartUninstaller();
        ASSERT_TRUE(Shows(ROLE_SYSTEM_PUSHBUTTON, L"卸载"));
        EXPECT_FALSE(fs::exists(Folder() + L".backup")) << "the backup folder is left";
        EXPECT_EQ(RegString(HKEY_LOCAL_MACHINE, kUninstallKey, L"DisplayVersion"), std::wstring(L"1.0.0.48"));
        auto line = page.Read(ROLE_SYSTEM_ALERT, kPutBackLine);
        EXPECT_EQ(line.has_value(), killFirst) << "the line";
        if (line) {
            for (const wchar_t* button : {L"取消", L"卸载"}) {
                auto at = page.Read(ROLE_SYSTEM_PUSHBUTTON, button);
                ASSERT_TRUE(at);
                EXPECT_TRUE(at->location.left >= line->location.right || at->location.right <= line->location.left ||
                            at->location.top >= line->location.bottom || at->location.bottom <= line->location.top)
                    << Narrow(button) << " is covered by the line";
            }
            ExpectControlsInside();
        }
        Screenshot(killFirst ? L"uninstall-put-back" : L"uninstall-put-back-none");
        ASSERT_TRUE(page.Press(ROLE_SYSTEM_PUSHBUTTON, L"取消"));
        EXPECT_TRUE(page_->WaitForWindowGone(60000)) << "the page stays";
        EXPECT_TRUE(snapshot::WaitForProcessesNamed(L"Uninstall.exe", 60000)) << RunningUninstallers();
        EXPECT_TRUE(Installed());
    }
}

// At 200 % the page is twice the skin's size (560 x 420) and each of its views is drawn whole:
// every control it shows lies inside the window. The screenshots are kept for a look.
TEST_F(UninstallPage, AtTwiceTheScaleShowsEachViewWhole) {
    InstallSilently(kPageInstaller);
    const std::wstring hold = HoldUninstall();
    testsupport::ScopedScreenDpi dpi(192);
    InstallerRun& page = StartUninstaller();
    ASSERT_TRUE(Shows(ROLE_SYSTEM_PUSHBUTTON, L"卸载"));
    RECT client{};
    GetClientRect(page.Window(), &client);
    EXPECT_EQ(client.right, 1120);
    EXPECT_EQ(client.bottom, 840);
    ASSERT_TRUE(Tick(L"清理效果不明显"));
    ExpectControlsInside();
    Screenshot(L"uninstall-confirm-200");

    ASSERT_TRUE(page.Press(ROLE_SYSTEM_PUSHBUTTON, L"卸载"));
    ASSERT_TRUE(Shows(ROLE_SYSTEM_STATICTEXT, std::wstring(L"正在卸载") + kProductName)) << "the progress view";
    ExpectControlsInside();
    Screenshot(L"uninstall-progress-200");
    fs::remove(hold);
    ASSERT_TRUE(Shows(ROLE_SYSTEM_PUSHBUTTON, L"完成", 120000)) << "the completion view";
    ExpectControlsInside();
    Screenshot(L"uninstall-done-200");
    EXPECT_TRUE(Removed());
    ASSERT_TRUE(page.Press(ROLE_SYSTEM_PUSHBUTTON, L"完成"));
    ExpectPageEnds();
}

// The feedback endpoint out of reach: a loopback port nobody listens on, or one that takes
// the connection and never answers. The uninstall completes all the same: the page reaches
// its completion view, the copy ends with code 0, and the attempt to send ends within the
// HTTP client's own limits (13 s to connect, 15 s in all), by the log's times.
void UninstallWithFeedbackOutOfReach(UninstallPage& test, bool listening);

TEST_F(UninstallPage, FeedbackServerThatRefusesDoesNotHoldTheUninstall) {
    UninstallWithFeedbackOutOfReach(*this, false);
}

TEST_F(UninstallPage, FeedbackServerThatNeverAnswersDoesNotHoldTheUninstall) {
    UninstallWithFeedbackOutOfReach(*this, true);
}

}  // namespace

// Done messages and closes with the page's own codes that the page did not send: a stray
// done message neither ends the confirmation view nor the work, the closes are refused
// while the uninstall runs, and on the completion view a close finishes as the button does.
TEST_F(UninstallPage, StrayDoneAndCloseMessagesActOnlyInTheirOwnStage) {
    constexpr UINT kUninstallDoneMessage = 11040;
    InstallSilently(kPageInstaller);
    const std::wstring hold = HoldUninstall();
    InstallerRun& page = StartUninstaller();
    ASSERT_TRUE(Shows(ROLE_SYSTEM_PUSHBUTTON, L"卸载"));
    PostMessageW(page.Window(), kUninstallDoneMessage, 0, 0);
    EXPECT_FALSE(Shows(ROLE_SYSTEM_PUSHBUTTON, L"完成", 1000)) << "a completion view without an uninstall";
    EXPECT_TRUE(Shows(ROLE_SYSTEM_PUSHBUTTON, L"卸载", 100));

    ASSERT_TRUE(page.Press(ROLE_SYSTEM_PUSHBUTTON, L"卸载"));
    ASSERT_TRUE(Shows(ROLE_SYSTEM_STATICTEXT, std::wstring(L"正在卸载") + kProductName)) << "the progress view";
    PostMessageW(page.Window(), kUninstallDoneMessage, 0, 0);
    PostMessageW(page.Window(), WM_CLOSE, 1, 0);
    PostMessageW(page.Window(), WM_CLOSE, 2, 0);
    auto refusedTwice = [&] { return Count(Log(), "close refused while uninstalling") == 2; };
    EXPECT_TRUE(testsupport::WaitUntil(refusedTwice, 10000, 50)) << Log();
    EXPECT_FALSE(Shows(ROLE_SYSTEM_PUSHBUTTON, L"完成", 1000)) << "only the worker's end completes";
    EXPECT_FALSE(page.WindowGone()) << "the page closed while working";
    EXPECT_TRUE(Installed()) << "held: nothing removed yet";

    fs::remove(hold);
    ASSERT_TRUE(Shows(ROLE_SYSTEM_PUSHBUTTON, L"完成", 120000)) << "the completion view";
    EXPECT_TRUE(Removed());
    PostMessageW(page.Window(), kUninstallDoneMessage, 0, 0);
    EXPECT_TRUE(Shows(ROLE_SYSTEM_PUSHBUTTON, L"完成", 1000));
    PostMessageW(page.Window(), WM_CLOSE, 2, 0);
    ExpectPageEnds();
    EXPECT_TRUE(Contains(Log(), "uninstall finished: exit code 0")) << Log();
}

namespace {

// A message box owned by a window.
struct OwnedBox {
    HWND owner;
    windowtest::MessageBoxSeen found;
};

BOOL CALLBACK FindOwnedBox(HWND window, LPARAM param) {
    auto* box = reinterpret_cast<OwnedBox*>(param);
    wchar_t className[32] = {}, caption[256] = {}, text[2048] = {};
    GetClassNameW(window, className, 32);
    if (wcscmp(className, L"#32770") != 0 || !IsWindowVisible(window) || GetWindow(window, GW_OWNER) != box->owner)
        return TRUE;
    GetWindowTextW(window, caption, 256);
    GetDlgItemTextW(window, 0xFFFF, text, 2048);  // the message box's text control
    box->found = windowtest::MessageBoxSeen{window, caption, text};
    return FALSE;
}

}  // namespace

// An uninstaller whose worker cannot start (uninstall_page_no_thread_setup's, built with
// no_worker_thread.cpp): the user is told, nothing is removed, the confirmation view stays
// usable, and the run ends with the code of an uninstall that did not start.
TEST_F(UninstallPage, AWorkerThatCannotStartIsToldAndRemovesNothing) {
    InstallSilently(testsupport::BesideTestProgram(L"uninstall_page_no_thread_setup.exe"));
    InstallerRun& page = StartUninstaller();
    ASSERT_TRUE(Shows(ROLE_SYSTEM_PUSHBUTTON, L"卸载"));
    ASSERT_TRUE(page.Press(ROLE_SYSTEM_PUSHBUTTON, L"卸载"));
    // The page is the private copy's, not this test's child: its box is found as the page's.
    OwnedBox box{page.Window(), {}};
    auto ownBox = [&] {
        EnumWindows(FindOwnedBox, reinterpret_cast<LPARAM>(&box));
        return box.found.window != nullptr;
    };
    ASSERT_TRUE(testsupport::WaitUntil(ownBox, 20000, 50)) << "the user is told, in a box of the page";
    EXPECT_EQ(box.found.caption, L"错误");
    EXPECT_EQ(box.found.text, L"卸载程序无法开始卸载（系统资源不足）。未做任何更改，请关闭其他程序后重试。");
    Screenshot(L"uninstall-no-worker");
    InstallerRun::Answer(box.found, IDOK);
    EXPECT_TRUE(Shows(ROLE_SYSTEM_PUSHBUTTON, L"卸载")) << "the confirmation view stays";
    EXPECT_TRUE(Shows(ROLE_SYSTEM_PUSHBUTTON, L"取消"));
    EXPECT_FALSE(Shows(ROLE_SYSTEM_PUSHBUTTON, L"完成", 1000)) << "no completion view";
    EXPECT_TRUE(Installed()) << "nothing removed";
    ASSERT_TRUE(page.Press(ROLE_SYSTEM_PUSHBUTTON, L"取消"));
    ExpectPageEnds(uninstall::kExitUninstallNotStarted);
    EXPECT_TRUE(Installed());
    EXPECT_TRUE(Contains(Log(), "uninstall finished: exit code 9")) << Log();
}
