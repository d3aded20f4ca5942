// The whole start-up sequence, run on test installers: silent and windowed choice, event
// order, the listener message, the daily log, the error box and its exit code, scripts
// that do not load, and a second installer while one runs.
#include <gtest/gtest.h>

#include <windows.h>
#include <oleacc.h>
#include <psapi.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "install_listener.h"
#include "message_box.h"
#include "platform/exit_codes.h"
#include "installer_window.h"
#include "test_files.h"
#include "platform/unique_resource.h"
#include "process_runner.h"
#include "test_files.h"
#include "test_paths.h"

namespace fs = std::filesystem;

namespace {

const std::wstring kAppDir = TEST_BINARY_DIR L"\\tests\\installer\\";
const std::wstring kInstaller = kAppDir + L"startup_test_installer.exe";
const wchar_t kBoxCaption[] = L":-( 杯具，脚本执行时发生错误";
const wchar_t kFeedback[] = L"请向我们反馈以上错误信息，以便我们改善产品质量！";

std::wstring Unique(const std::wstring& what) {
    return what + L"-" + std::to_wstring(GetCurrentProcessId()) + L"-" + std::to_wstring(GetTickCount64());
}

std::string ReadAll(const fs::path& path) {
    std::ifstream f(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(f), {});
}

std::vector<std::string> ReadLines(const fs::path& path) {
    std::vector<std::string> lines;
    std::ifstream f(path);
    for (std::string line; std::getline(f, line);) lines.push_back(line);
    return lines;
}

fs::path TempFolder() {
    wchar_t temp[MAX_PATH];
    GetTempPathW(MAX_PATH, temp);
    return temp;
}

// One run's environment: the test installer's settings read these variables.
struct InstallerRun {
    std::wstring mutex = L"Global\\h1-startup-" + Unique(L"m");
    std::wstring installPath = L"C:\\h1-startup\\" + Unique(L"p");
    fs::path trace = TempFolder() / (Unique(L"h1-trace") + L".txt");
    bool enableSilent = false;
    bool requestSilent = false;
    std::wstring failEvent;

    // A copy of the installer under a name of this run's own, so that its error box can be
    // told from the boxes of other tests' installers running at the same time.
    fs::path copy = TempFolder() / (Unique(L"h1-installer") + L".exe");

    ~InstallerRun() {
        std::error_code ignored;
        fs::remove(trace, ignored);
        fs::remove(copy, ignored);
    }
    std::wstring OwnInstaller() {
        if (!fs::exists(copy)) fs::copy_file(kInstaller, copy);
        return copy.wstring();
    }
    std::wstring ImageName() const { return copy.filename().wstring(); }
    void SetEnvironment() const {
        SetEnvironmentVariableW(L"H1_TEST_MUTEX", mutex.c_str());
        SetEnvironmentVariableW(L"H1_TEST_INSTALL_PATH", installPath.c_str());
        SetEnvironmentVariableW(L"H1_TEST_TRACE", trace.c_str());
        SetEnvironmentVariableW(L"H1_TEST_ENABLE_SS", enableSilent ? L"1" : L"0");
        SetEnvironmentVariableW(L"H1_TEST_SS", requestSilent ? L"1" : L"0");
        SetEnvironmentVariableW(L"H1_TEST_FAIL_EVENT", failEvent.empty() ? nullptr : failEvent.c_str());
    }
    debugrun::ProcessResult Start(const std::wstring& exe, const std::wstring& arguments) const {
        SetEnvironment();
        return debugrun::RunAndCapture(L"\"" + exe + L"\" " + arguments);
    }
    std::vector<std::string> Trace() const { return ReadLines(trace); }
    std::string Event(const char* name, bool silent) const {
        std::string path(installPath.begin(), installPath.end());
        return std::string(name) + " ss=" + (silent ? "true" : "false") + " path=" + path;
    }
};

using Listener = testsupport::InstallListener;

// The error box of a process of the start-up test installer (found by its caption and by
// the image name of the process that owns it, so other tests' boxes are left alone).
struct ErrorBox {
    HWND window = nullptr;
    std::wstring text;
};

std::wstring ImageNameOf(DWORD pid) {
    HANDLE process = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, pid);
    if (!process) return L"";
    wchar_t path[MAX_PATH] = {};
    DWORD size = MAX_PATH;
    QueryFullProcessImageNameW(process, 0, path, &size);
    CloseHandle(process);
    return fs::path(path).filename().wstring();
}

ErrorBox WaitForErrorBox(const std::wstring& imageName, DWORD timeoutMs = 30000) {
    testsupport::BoxQuery query{kBoxCaption,
                                [&](DWORD pid) { return _wcsicmp(ImageNameOf(pid).c_str(), imageName.c_str()) == 0; }, {}};
    HWND box = testsupport::WaitForMessageBox(query, timeoutMs);
    return box ? ErrorBox{box, testsupport::MessageBoxText(box)} : ErrorBox{};
}

void AnswerOk(const ErrorBox& box) { testsupport::PressBoxButton(box.window, IDOK); }

size_t IndexOf(const debugrun::ProcessResult& r, const std::wstring& line) {
    return static_cast<size_t>(std::find(r.debugLines.begin(), r.debugLines.end(), line) - r.debugLines.begin());
}

const char* const kEvents[] = {"ORVSE_BeforeInit", "ORVSE_BeforeInstall", "ORVSE_OnInstall",
                               "ORVSE_BeforeComplete", "ORVSE_AfterComplete"};

TEST(Startup, ForcedSilentRunRunsTheEventsInOrderAndTellsTheListener) {
    InstallerRun run;  // the settings do not allow silent installs: the key forces one anyway
    Listener listener;
    auto result = run.Start(kInstaller, listener.Argument() + L" /InstallSlience true");
    ASSERT_TRUE(result.started);
    EXPECT_EQ(result.exitCode, static_cast<DWORD>(platform::kExitOk));

    size_t name = IndexOf(result, L"ky  szObjectName = " + run.mutex + L" ");
    size_t marked = IndexOf(result, L"ky global_ss_install==true ~!\r\n");
    size_t started = IndexOf(result, L"ky start ss install!");
    ASSERT_LT(started, result.debugLines.size());
    EXPECT_LT(name, marked);
    EXPECT_EQ(marked + 1, started);

    // BeforeInit runs before the mode is chosen: nothing is handed over yet.
    std::vector<std::string> expected = {"ORVSE_BeforeInit ss=false path=nil"};
    for (int i = 1; i < 5; ++i) expected.push_back(run.Event(kEvents[i], true));
    EXPECT_EQ(run.Trace(), expected);
    EXPECT_EQ(listener.received(), 1);
    EXPECT_TRUE(listener.allZero());
}

// The temporary folder (TMP and TEMP) of this process and the programs it starts, for one
// scope. Installers of other tests append to the shared folder's daily log at the same time,
// and appends from several processes are not atomic: a run that checks its own log's bytes
// gives its installer a folder nobody else writes to.
class OwnTemporaryFolder {
public:
    OwnTemporaryFolder() : folder_(TempFolder() / Unique(L"h1-temp")) {
        fs::create_directories(folder_);
        Save(L"TMP", tmp_);
        Save(L"TEMP", temp_);
        SetEnvironmentVariableW(L"TMP", folder_.c_str());
        SetEnvironmentVariableW(L"TEMP", folder_.c_str());
    }
    ~OwnTemporaryFolder() {
        SetEnvironmentVariableW(L"TMP", tmp_.empty() ? nullptr : tmp_.c_str());
        SetEnvironmentVariableW(L"TEMP", temp_.empty() ? nullptr : temp_.c_str());
        std::error_code ignored;
        fs::remove_all(folder_, ignored);
    }
    const fs::path& path() const { return folder_; }

private:
    static void Save(const wchar_t* name, std::wstring& value) {
        wchar_t buffer[MAX_PATH] = {};
        if (GetEnvironmentVariableW(name, buffer, MAX_PATH)) value = buffer;
    }
    fs::path folder_;
    std::wstring tmp_, temp_;
};

// The last bytes of text with line ends shown, for a failure message.
std::string TailShown(const std::string& text) {
    std::string shown;
    for (char c : text.substr(text.size() > 400 ? text.size() - 400 : 0))
        shown += c == '\r' ? std::string("\\r") : c == '\n' ? std::string("\\n\n") : std::string(1, c);
    return shown;
}

TEST(Startup, SilentRunWritesTheDailyLogAndSchedulesTheLogPathForDeletion) {
    InstallerRun run;
    OwnTemporaryFolder temp;
    ASSERT_EQ(TempFolder(), temp.path() / L"");
    auto result = run.Start(kInstaller, L"/InstallSlience true");
    ASSERT_EQ(result.exitCode, static_cast<DWORD>(platform::kExitOk));
    SYSTEMTIME now;
    GetLocalTime(&now);
    wchar_t name[64];
    swprintf(name, 64, L"Install_%04d-%02d-%02d.log", now.wYear, now.wMonth, now.wDay);
    std::string log = ReadAll(temp.path() / name);
    std::string path(run.installPath.begin(), run.installPath.end());
    EXPECT_NE(log.find("] strAppPath:" + path + "\\Tools\\\r\n"), std::string::npos) << TailShown(log);
    EXPECT_NE(log.find("[install_mgr.cpp KillAllToolProcess: "), std::string::npos);

    EXPECT_TRUE(testsupport::DeletedAtRestart((temp.path() / L"Install.log").wstring()));
}

TEST(Startup, SettingsThatAllowAndAskForSilentRunIt) {
    InstallerRun run;
    run.enableSilent = true;
    run.requestSilent = true;
    auto result = run.Start(kInstaller, L"");
    EXPECT_EQ(result.exitCode, static_cast<DWORD>(platform::kExitOk));
    EXPECT_TRUE(HasLine(result, L"ky start ss install!"));
    std::vector<std::string> trace = run.Trace();
    ASSERT_EQ(trace.size(), 5u);
    EXPECT_EQ(trace[4], run.Event("ORVSE_AfterComplete", true));
}

// Without the silent switch the windowed run shows the installer window and runs nothing
// after ORVSE_BeforeInit until its install button is pressed; a system close asks, and
// leaving ends the run with the cancelled code and tells nobody.
TEST(Startup, WindowedRunShowsTheWindowAndInstallsNothingUntilTheButton) {
    CoInitialize(nullptr);
    InstallerRun run;
    run.requestSilent = true;  // asked for, but not allowed
    Listener listener;
    run.SetEnvironment();
    {
        windowtest::InstallerRun installer(L"\"" + kInstaller + L"\" " + listener.Argument() + L" /InstallSlience TRUE");
        ASSERT_NE(installer.WaitForWindow(), nullptr);
        Sleep(500);
        EXPECT_EQ(run.Trace(), std::vector<std::string>{"ORVSE_BeforeInit ss=true path=nil"});
        PostMessageW(installer.Window(), WM_CLOSE, 0, 0);  // as Alt+F4 or the taskbar
        auto box = installer.WaitForBox(L"提醒");
        ASSERT_TRUE(box) << "leaving is confirmed first";
        windowtest::InstallerRun::Answer(*box, IDOK);
        ASSERT_TRUE(installer.Finished(30000));
        EXPECT_EQ(installer.Result().exitCode, static_cast<DWORD>(platform::kExitCancelledByUser));
        EXPECT_FALSE(HasLine(installer.Result(), L"ky start ss install!"));
    }
    EXPECT_EQ(run.Trace(), std::vector<std::string>{"ORVSE_BeforeInit ss=true path=nil"});
    EXPECT_EQ(listener.received(), 0);
    CoUninitialize();
}

// A skin that cannot give the window ends the windowed run with its own code after the
// first event, and nothing else runs: no skin package at all (the failure report of the
// resource), or a layout that is not well-formed.
TEST(Startup, ASkinThatCannotGiveTheWindowEndsWithItsCode) {
    struct Case {
        const wchar_t* exe;
        const wchar_t* line;  // the start of a debug line the run writes
    } cases[] = {
        {L"startup_no_skin.exe", L"ky LoadResource failed.ky err:1813"},
        {L"startup_bad_layout.exe", L"ky "},
    };
    for (const Case& c : cases) {
        InstallerRun run;
        Listener listener;
        auto result = run.Start(kAppDir + c.exe, listener.Argument());
        EXPECT_FALSE(result.timedOut) << c.exe;
        EXPECT_EQ(result.exitCode, static_cast<DWORD>(platform::kExitNoWindow)) << c.exe;
        EXPECT_TRUE(std::any_of(result.debugLines.begin(), result.debugLines.end(),
                                [&](const std::wstring& l) { return l.rfind(c.line, 0) == 0; }))
            << c.exe;
        EXPECT_EQ(run.Trace(), std::vector<std::string>{"ORVSE_BeforeInit ss=false path=nil"}) << c.exe;
        EXPECT_EQ(listener.received(), 0) << c.exe;
    }
}

// A listener that never answers the install-finished message does not keep the installer:
// it ends on its own once the message has waited its time.
TEST(Startup, AListenerThatDoesNotAnswerDoesNotHoldTheInstaller) {
    platform::UniqueHandle release(CreateEventW(nullptr, TRUE, FALSE, nullptr));
    std::atomic<HWND> window{nullptr};
    std::atomic<int> received{0};
    static HANDLE g_release;
    static std::atomic<int>* g_received;
    g_release = release.get();
    g_received = &received;
    std::thread listener([&] {
        WNDCLASSW wc{};
        struct HungListener {
            static LRESULT CALLBACK Proc(HWND w, UINT m, WPARAM wp, LPARAM lp) {
                if (m == 3014) {
                    ++*g_received;
                    WaitForSingleObject(g_release, 120000);  // hangs inside the message
                    return 0;
                }
                return DefWindowProcW(w, m, wp, lp);
            }
        };
        wc.lpfnWndProc = HungListener::Proc;
        wc.hInstance = GetModuleHandleW(nullptr);
        wc.lpszClassName = L"HungInstallListener";
        RegisterClassW(&wc);
        window = CreateWindowExW(0, wc.lpszClassName, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, wc.hInstance, nullptr);
        MSG msg;
        while (GetMessageW(&msg, nullptr, 0, 0) > 0) DispatchMessageW(&msg);
    });
    while (!window) Sleep(10);
    InstallerRun run;
    run.requestSilent = true;
    run.SetEnvironment();
    auto result = debugrun::RunAndCapture(L"\"" + kInstaller + L"\" /InstallListenWnd " +
                                              std::to_wstring(reinterpret_cast<ULONG_PTR>(window.load())) +
                                              L" /InstallSlience true",
                                          90000);
    SetEvent(release.get());
    PostMessageW(window, WM_QUIT, 0, 0);
    listener.join();
    EXPECT_FALSE(result.timedOut) << "the installer ended while the listener still hung";
    EXPECT_EQ(result.exitCode, static_cast<DWORD>(platform::kExitOk));
    EXPECT_EQ(received.load(), 1);
    EXPECT_EQ(run.Trace().size(), 5u);
}

TEST(Startup, AScriptErrorShowsTheBoxWithTheCallStackAndEndsWithItsCode) {
    for (int failing : {0, 2}) {
        InstallerRun run;
        run.failEvent = std::wstring(kEvents[failing], kEvents[failing] + strlen(kEvents[failing]));
        Listener listener;
        debugrun::ProcessResult result;
        std::wstring exe = run.OwnInstaller();
        std::thread child([&] { result = run.Start(exe, listener.Argument() + L" /InstallSlience true"); });
        ErrorBox box = WaitForErrorBox(run.ImageName());
        ASSERT_TRUE(box.window) << "no error box for " << kEvents[failing];
        std::wstring text = box.text;
        AnswerOk(box);
        child.join();

        EXPECT_EQ(result.exitCode, static_cast<DWORD>(platform::kExitScriptError)) << kEvents[failing];
        // The error text (no position: the chunk has no line information), the stack from
        // the handler outwards, then the feedback sentence right after the last line.
        const std::wstring head =
            L"x\n      <call stack>\n"
            L"-> | unknown : line -1 [=[C] : line -1]\n"
            L"--  | error() : line -1 [=[C] : line -1]\n"
            L"--  | unknown : line 0 [=? : line ";
        EXPECT_EQ(text.substr(0, head.size()), head) << text;
        std::wstring tail = std::wstring(L"]\n") + kFeedback;
        ASSERT_GT(text.size(), tail.size());
        EXPECT_EQ(text.substr(text.size() - tail.size()), tail) << text;
        EXPECT_EQ(std::count(text.begin(), text.end(), L'\n'), 5) << text;

        std::vector<std::string> trace = run.Trace();
        ASSERT_EQ(trace.size(), static_cast<size_t>(failing + 1)) << "no event after the failing one";
        EXPECT_EQ(trace.back().rfind(kEvents[failing], 0), 0u);
        EXPECT_EQ(listener.received(), 0);
    }
}

TEST(Startup, ScriptsThatDoNotLoadEndWithTheirCode) {
    struct Case {
        const wchar_t* exe;
        std::vector<std::wstring> lines;  // in this order, not necessarily adjacent
        const wchar_t* lastLine;
    } cases[] = {
        {L"startup_no_settings.exe",
         {L"ky LoadResource failed. Type : LUA ID : GLOBAL_VAR.LUAC\r\n", L"ky ky err:1814\r\n"},
         L"ky DoResLua failed, GLOBAL_VAR.LUAC"},
        {L"startup_no_install_script.exe",
         {L"ky LoadResource failed. Type : LUA ID : INSTSCRIPT.LUAC\r\n", L"ky ky err:1814\r\n"},
         L"ky DoResLua failed, INSTSCRIPT.LUAC"},
        {L"startup_syntax_error.exe",
         {L"ky [string \"INSTSCRIPT.LUAC\"]:2: <name> or '...' expected near <eof>\r\n",
          L"ky luaL_loadbuffer failed!\r\n"},
         L"ky DoResLua failed, INSTSCRIPT.LUAC"},
    };
    for (const Case& c : cases) {
        InstallerRun run;
        auto result = run.Start(kAppDir + c.exe, L"/InstallSlience true");
        EXPECT_EQ(result.exitCode, static_cast<DWORD>(platform::kExitScriptsNotLoaded)) << c.exe;
        size_t previous = 0;
        for (const std::wstring& line : c.lines) {
            size_t at = IndexOf(result, line);
            EXPECT_LT(at, result.debugLines.size()) << c.exe << ": " << line;
            EXPECT_GE(at, previous) << c.exe << ": " << line;
            previous = at;
        }
        ASSERT_FALSE(result.debugLines.empty());
        EXPECT_EQ(result.debugLines.back(), c.lastLine) << c.exe;
        EXPECT_TRUE(run.Trace().empty()) << c.exe << ": no event runs";
    }
}

TEST(Startup, ASecondInstallerEndsUnlessTheSilentKeyIsPresent) {
    InstallerRun first;  // holds the name while its error box is up
    first.failEvent = L"ORVSE_BeforeInit";
    debugrun::ProcessResult firstResult;
    std::wstring exe = first.OwnInstaller();
    std::thread firstChild([&] { firstResult = first.Start(exe, L""); });
    ErrorBox box = WaitForErrorBox(first.ImageName());
    ASSERT_TRUE(box.window);

    InstallerRun second;
    second.mutex = first.mutex;
    auto refused = second.Start(kInstaller, L"");
    EXPECT_EQ(refused.exitCode, static_cast<DWORD>(platform::kExitAnotherInstallRuns));
    ASSERT_FALSE(refused.debugLines.empty());
    EXPECT_EQ(refused.debugLines.back(), L"ky CreateAppInstance return true");
    EXPECT_TRUE(second.Trace().empty());

    InstallerRun third;
    third.mutex = first.mutex;
    third.SetEnvironment();
    CoInitialize(nullptr);
    {
        windowtest::InstallerRun allowed(L"\"" + kInstaller + L"\" /InstallSlience false");
        EXPECT_NE(allowed.WaitForWindow(), nullptr) << "the key lets it go on, to its own window";
        PostMessageW(allowed.Window(), WM_CLOSE, 0, 0);
        if (auto leave = allowed.WaitForBox(L"提醒")) windowtest::InstallerRun::Answer(*leave, IDOK);
        ASSERT_TRUE(allowed.Finished(30000));
        EXPECT_EQ(allowed.Result().exitCode, static_cast<DWORD>(platform::kExitCancelledByUser));
        EXPECT_FALSE(HasLine(allowed.Result(), L"ky CreateAppInstance return true"));
    }
    CoUninitialize();
    EXPECT_EQ(third.Trace().size(), 1u);

    AnswerOk(box);
    firstChild.join();
    EXPECT_EQ(firstResult.exitCode, static_cast<DWORD>(platform::kExitScriptError));
    EXPECT_EQ(first.Trace().size(), 1u);
}

}  // namespace
