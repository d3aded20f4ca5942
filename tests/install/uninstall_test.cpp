// The product's uninstaller, Uninstall.exe from the install folder, after a real silent
// install, under Wine: what the prefix holds before the install and after the uninstall
// (files under drive C:, the HKLM and HKCU hives, services) must be the same, apart from
// the uninstaller's log and what the user added; the uninstall report reaches the loopback
// servers; the running product, a file held open, a second uninstall and a tampered
// install path, a second uninstaller while one runs, the settings' own registry values, a
// temporary folder past MAX_PATH. Run by loopback_server.py, like the install tests. The
// windowed uninstall, through the uninstaller's page, is in uninstall_page_test.cpp.
#include <gtest/gtest.h>

#include <windows.h>
#include <shlobj.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "error_box.h"
#include "install_test_support.h"
#include "platform/exit_codes.h"
#include "platform/unique_resource.h"
#include "prefix_snapshot.h"
#include "uninstaller/uninstall_exit_codes.h"
#include "process_wait.h"
#include "test_files.h"
#include "wait_until.h"

namespace fs = std::filesystem;
using namespace installtest;

namespace {

const std::wstring kInstaller = testsupport::BesideTestProgram(L"install_test_setup.exe");
// The uninstaller's single-instance name as the shipped settings make it: the installer's
// base name, "Uninstall", the app id 163.
constexpr wchar_t kUninstallMutex[] = L"Global\\{A043B702-166A-4FB8-9733-E2BC4713F36F}Uninstall163";
// The list of deletions at the next restart (CurrentControlSet is a link to ControlSet001).
const std::vector<std::wstring> kPendingRenames = {
    L"HKLM\\System\\ControlSet001\\Control\\Session Manager\\\\\"PendingFileRenameOperations\"",
    L"HKLM\\System\\CurrentControlSet\\Control\\Session Manager\\\\\"PendingFileRenameOperations\""};

// The prefix as the uninstall may change it. The test's temporary folder (the logs, the
// uninstaller's copy, files moved out of the way) and its stand-in Windows folder (netsh's
// record) are left out, and so is the list of deletions at the next restart: the tests
// check those on their own.
snapshot::Snapshot TakeSnapshot(const InstallRun& run) {
    snapshot::Options options;
    options.skipFolders = {run.folders.temp, run.folders.windir};
    options.skipKeys = kPendingRenames;
    return snapshot::Take(options);
}

// What follows label in the log (its last occurrence when asked), up to the first of ends.
std::string LoggedAfter(const std::string& log, const std::string& label, const char* ends, bool last = false) {
    size_t at = last ? log.rfind(label) : log.find(label);
    if (at == std::string::npos) return std::string();
    at += label.size();
    return log.substr(at, log.find_first_of(ends, at) - at);
}

// The folder of the uninstaller's copy, as the uninstaller that started it logged it.
std::string CopyFolderIn(const std::string& log) {
    return LoggedAfter(log, "uninstaller's copy started from ", ",\r\n");
}

// Where the copy deleted the program of the uninstaller that started it, from the log.
std::string StarterProgramDeletedIn(const std::string& log) {
    return LoggedAfter(log, "the program of the uninstaller that started this copy deleted: ", "\r\n", true);
}

std::string Joined(const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& line : lines) text += line + "\n";
    return text;
}

// The private copies' folders in the Windows folder's Temp. They stay there, empty, until
// the next restart: a test counts those made after it began.
std::set<std::wstring> PrivateCopyFolders() {
    wchar_t windows[MAX_PATH] = {};
    UINT length = GetSystemWindowsDirectoryW(windows, MAX_PATH);
    std::set<std::wstring> copies;
    std::error_code error;
    for (const auto& entry : fs::directory_iterator(std::wstring(windows, length) + L"\\Temp", error))
        if (entry.path().filename().wstring().rfind(L"Uninst{", 0) == 0) copies.insert(entry.path().wstring());
    return copies;
}

class UninstallRun : public InstallRun {
public:
    explicit UninstallRun(const std::wstring& name) : InstallRun(name), copiesBefore_(PrivateCopyFolders()) {}

    void InstallSilently() {
        auto result = Install(kInstaller);
        ASSERT_TRUE(result.started);
        ASSERT_EQ(result.exitCode, static_cast<DWORD>(platform::kExitOk));
        ASSERT_TRUE(fs::exists(folders.install + L"\\Uninstall.exe"));
    }
    // Starts the uninstaller as the uninstall entry does, waits for it and for its private
    // copy; the started one's result.
    debugrun::ProcessResult Uninstall(const std::wstring& program, const std::wstring& switches) const {
        return Uninstall(program, switches, folders.temp);
    }
    debugrun::ProcessResult Uninstall(const std::wstring& program, const std::wstring& switches,
                                      const std::wstring& temp) const {
        ScopedEnvironment env;
        SetEnvironment(env, temp);
        auto result = debugrun::RunAndCapture(L"\"" + program + L"\" " + switches, 60000);
        EXPECT_TRUE(snapshot::WaitForProcessesNamed(L"Uninstall.exe", 120000)) << "the uninstaller's copy did not end";
        return result;
    }
    debugrun::ProcessResult Uninstall(const std::wstring& switches = L"/Silent") const {
        return Uninstall(folders.install + L"\\Uninstall.exe", switches);
    }
    std::string Log() const { return TodaysLog(folders.temp); }
    // The uninstaller and its two scripts copied into root\<name>: a form that outlives the
    // uninstall of the install folder, or the private copy's form to run directly.
    std::wstring CopyUninstaller(const std::wstring& name) const {
        const std::wstring copy = folders.root + L"\\" + name;
        fs::create_directories(copy);
        for (const wchar_t* file : {L"Uninstall.exe", L"Uninst.dar0", L"Uninst.dar1"})
            fs::copy_file(folders.install + L"\\" + file, copy + L"\\" + file);
        return copy;
    }
    // The private copies the uninstaller made (in the Windows folder's Temp) since this began.
    std::vector<std::wstring> PrivateCopies() const {
        std::vector<std::wstring> copies;
        for (const std::wstring& copy : PrivateCopyFolders())
            if (!copiesBefore_.count(copy)) copies.push_back(copy);
        return copies;
    }

private:
    std::set<std::wstring> copiesBefore_;
};

using SilentUninstall = ProductTest;
using TamperedInstallPath = ProductTest;
using BrokenUninstaller = ProductTest;

TEST_F(SilentUninstall, LeavesThePrefixAsItWasAndReports) {
    UninstallRun run(L"uninstall");
    snapshot::SettleFirstUse();
    const snapshot::Snapshot before = TakeSnapshot(run);
    run.InstallSilently();
    // The snapshot sees what the install wrote: files, both hives, the service.
    auto installed = snapshot::Difference(before, TakeSnapshot(run));
    for (const std::string& entry : std::vector<std::string>{"+ key HKLM\\Software\\ZUZeved", "+ key HKCU\\Software\\ZUZeved",
                              "+ service RUZeruzAdo", "+ file " + Narrow(run.folders.install) + "\\Uninstall.exe"})
        EXPECT_NE(std::find(installed.begin(), installed.end(), entry), installed.end()) << entry;

    const std::vector<std::wstring> pendingBefore = testsupport::PathsDeletedAtRestart();
    auto result = run.Uninstall();
    ASSERT_TRUE(result.started);
    EXPECT_EQ(result.exitCode, static_cast<DWORD>(platform::kExitOk));

    // Apart from the copy's own folder, which goes at the next restart (checked below).
    std::string log = run.Log();
    const std::string copy = CopyFolderIn(log);
    ASSERT_FALSE(copy.empty()) << log;
    // The started uninstaller waited for its copy, which deleted the started one's program
    // (moved out of the install folder by the script) once it had ended, not at the restart:
    // the restart deletes only what is in the copy's folder.
    const std::string starterProgram = StarterProgramDeletedIn(log);
    ASSERT_FALSE(starterProgram.empty()) << log;
    EXPECT_FALSE(fs::exists(fs::u8path(starterProgram)));
    EXPECT_FALSE(fs::exists(run.folders.install));
    for (const std::wstring& pending : testsupport::PathsDeletedAtRestart()) {
        if (std::find(pendingBefore.begin(), pendingBefore.end(), pending) != pendingBefore.end()) continue;
        EXPECT_EQ(_wcsnicmp(pending.c_str(), fs::u8path(copy).wstring().c_str(), fs::u8path(copy).wstring().size()), 0)
            << "marked for the restart: " << Narrow(pending);
    }
    EXPECT_TRUE(testsupport::WaitUntil([&] { return !fs::exists(fs::u8path(copy + "\\Uninstall.exe")); }, 10000, 50))
        << "the copy's program is left";
    auto difference = snapshot::Difference(before, TakeSnapshot(run));
    difference.erase(std::remove_if(difference.begin(), difference.end(),
                                    [&](const std::string& entry) { return _stricmp(entry.c_str(), ("+ dir " + copy).c_str()) == 0; }),
                     difference.end());
    EXPECT_TRUE(difference.empty()) << Joined(difference);
    EXPECT_FALSE(ProcessRuns(kMainExe));

    // The report: kind 2 by datagram (after the install's kind 1) and the uninstall URL.
    auto datagrams = run.Datagrams(2);
    ASSERT_EQ(datagrams.size(), 2u);
    EXPECT_EQ(datagrams[1], "{\"kind\":2,\"unionid\":26300,\"appid\":163,\"level\":2,\"version\":\"1.0.0.48\"}");
    std::string request = testsupport::ReadWholeFile(Env(L"H5_HTTP_RECORDS") + L"\\UnInstallStat.txt");
    EXPECT_EQ(request.rfind("POST /api/UnInstallStat HTTP/1.1\r\n", 0), 0u) << request;
    // The firewall rules the install added, by the same name.
    auto netsh = run.NetshCalls();
    ASSERT_FALSE(netsh.empty());
    EXPECT_EQ(netsh.back(), "advfirewall firewall delete rule name=\"ZUZeved\"");
    EXPECT_TRUE(run.WindirNetshCalls().empty()) << "netsh was started through %windir%";

    // The copy that did the work: its program is gone once it ended, its folder is empty and
    // goes at the next restart.
    EXPECT_TRUE(Contains(log, copy + ", its program removed when it ends")) << log;
    EXPECT_EQ(run.PrivateCopies(), std::vector<std::wstring>{fs::u8path(copy).wstring()});
    EXPECT_TRUE(fs::is_empty(fs::u8path(copy)));
    EXPECT_TRUE(testsupport::DeletedAtRestart(fs::u8path(copy).wstring()));
    EXPECT_TRUE(Contains(log, "] log:uninstall report sent\r\n")) << log;
    EXPECT_TRUE(Contains(log, "uninstall finished: exit code 0")) << log;
}

// A file and a folder the user added stay, with the folders that hold them; the rest goes.
// A second uninstall finds nothing installed, says so and ends normally.
TEST_F(SilentUninstall, KeepsWhatTheUserAddedAndTheSecondRunFindsNothing) {
    UninstallRun run(L"useradded");
    run.InstallSilently();
    const std::wstring& folder = run.folders.install;
    { std::ofstream(fs::path(folder + L"\\my notes.txt")) << "mine"; }
    fs::create_directories(folder + L"\\docs\\mine");
    { std::ofstream(fs::path(folder + L"\\docs\\mine\\plan.txt")) << "mine too"; }
    // The uninstaller with its scripts, kept for the second run (the first removes them).
    const std::wstring kept = run.CopyUninstaller(L"kept");

    auto first = run.Uninstall();
    EXPECT_EQ(first.exitCode, static_cast<DWORD>(platform::kExitOk));
    std::vector<std::wstring> left;
    for (const auto& entry : fs::recursive_directory_iterator(folder))
        left.push_back(fs::relative(entry.path(), folder).wstring());
    std::sort(left.begin(), left.end());
    EXPECT_EQ(left, (std::vector<std::wstring>{L"docs", L"docs\\mine", L"docs\\mine\\plan.txt", L"my notes.txt"}));
    EXPECT_FALSE(RegString(HKEY_LOCAL_MACHINE, kUninstallKey, L"InstallLocation"));
    EXPECT_TRUE(Contains(run.Log(), "kept: it holds files the install did not write"));

    auto second = run.Uninstall(kept + L"\\Uninstall.exe", L"/Silent");
    EXPECT_EQ(second.exitCode, static_cast<DWORD>(platform::kExitOk));
    std::string log = run.Log();
    EXPECT_TRUE(Contains(log, u8"未安装，没有需要卸载的内容")) << log;
    EXPECT_TRUE(fs::exists(folder + L"\\my notes.txt"));
}

// The product runs and a library of it is held open (as a loaded DLL is: it may be renamed,
// not deleted): the product is ended, the held file leaves the folder and is deleted at the
// next restart (the uninstall ends with "restart required"), and the folder goes now.
TEST_F(SilentUninstall, EndsTheRunningProductAndMovesAHeldFileAway) {
    UninstallRun run(L"running");
    run.InstallSilently();
    const std::wstring& folder = run.folders.install;
    STARTUPINFOW startup = {};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION product = {};
    std::wstring mainExe = folder + L"\\" + kMainExe;
    std::wstring commandLine = L"\"" + mainExe + L"\"";
    ASSERT_TRUE(CreateProcessW(mainExe.c_str(), commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr,
                               run.folders.root.c_str(), &startup, &product));
    CloseHandle(product.hThread);
    platform::UniqueHandle productProcess(product.hProcess);
    WaitForInputIdle(product.hProcess, 5000);
    const std::string heldBytes = testsupport::ReadWholeFile(folder + L"\\func_helper.dll");
    HANDLE holder = CreateFileW((folder + L"\\func_helper.dll").c_str(), GENERIC_READ,
                                FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(holder, INVALID_HANDLE_VALUE);
    platform::UniqueHandle holderOwner(holder);

    wchar_t windows[MAX_PATH] = {};
    ASSERT_NE(GetWindowsDirectoryW(windows, MAX_PATH), 0u);
    const std::wstring waitingRoom = std::wstring(windows) + L"\\Temp";
    std::vector<std::wstring> before;
    for (const auto& entry : fs::directory_iterator(waitingRoom)) before.push_back(entry.path().wstring());

    auto result = run.Uninstall();
    EXPECT_EQ(result.exitCode, static_cast<DWORD>(platform::kExitRestartRequired)) << "the copy's code";
    EXPECT_EQ(WaitForSingleObject(product.hProcess, 0), static_cast<DWORD>(WAIT_OBJECT_0)) << "the product runs on";
    EXPECT_FALSE(fs::exists(folder)) << "the install folder is left\n" << run.Log();
    // It waits in the Windows folder's Temp, which no program without administrator rights
    // can replace with a link before the restart; not in the user's temporary folder.
    for (const auto& entry : ReadTree(run.folders.temp)) EXPECT_NE(entry.second, heldBytes) << Narrow(entry.first);
    std::vector<std::wstring> moved;
    for (const auto& entry : fs::directory_iterator(waitingRoom)) {
        const std::wstring name = entry.path().filename().wstring();
        if (std::find(before.begin(), before.end(), entry.path().wstring()) != before.end()) continue;
        if (name.rfind(L"Uns", 0) == 0 && entry.is_regular_file() &&
            testsupport::ReadWholeFile(entry.path().wstring()) == heldBytes)
            moved.push_back(entry.path().wstring());
    }
    ASSERT_EQ(moved.size(), 1u) << "the held file is moved out of the folder once";
    EXPECT_TRUE(testsupport::DeletedAtRestart(moved[0])) << Narrow(moved[0]);
    EXPECT_TRUE(Contains(run.Log(), "uninstall finished: exit code 3010")) << "a restart completes it\n" << run.Log();
    holderOwner.reset();
    DeleteFileW(moved[0].c_str());
}

// A recorded install folder that is not the product's own is refused before anything is
// removed: exit code 8, the reason in the log, the install untouched.
TEST_F(TamperedInstallPath, IsRefusedAndNothingIsRemoved) {
    UninstallRun run(L"tampered");
    run.InstallSilently();
    const std::wstring& folder = run.folders.install;
    // The uninstaller's private copy is started by the one in the install folder; this test
    // runs that second form directly to see its exit code.
    const std::wstring copy = run.CopyUninstaller(L"copy");
    const std::wstring other = run.folders.root + L"\\other";
    fs::create_directories(other);
    const auto files = ReadTree(folder);

    struct Case {
        std::wstring stored;
        const char* reason;
    };
    for (const Case& c : {Case{L"C:\\", u8"它是系统或用户的文件夹"}, Case{L"C:\\windows", u8"它是系统或用户的文件夹"},
                          Case{L"C:\\windows\\system32\\drivers", u8"它是系统或用户的文件夹"},
                          Case{SpecialFolder(CSIDL_PROFILE), u8"它是系统或用户的文件夹"},
                          Case{L"C:\\users", u8"它是系统或用户的文件夹"},
                          Case{folder + L"\\..\\other", u8"它不是本机上的完整路径"},
                          Case{other, u8"它不是本卸载程序所在的文件夹"}}) {
        SCOPED_TRACE(Narrow(c.stored));
        HKEY key = nullptr;
        ASSERT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, kUninstallKey, 0, KEY_SET_VALUE, &key), ERROR_SUCCESS);
        RegSetValueExW(key, L"InstallLocation", 0, REG_SZ, reinterpret_cast<const BYTE*>(c.stored.c_str()),
                       static_cast<DWORD>((c.stored.size() + 1) * sizeof(wchar_t)));
        RegCloseKey(key);
        auto result = run.Uninstall(copy + L"\\Uninstall.exe", L"/Folder \"" + folder + L"\" /Silent");
        EXPECT_EQ(result.exitCode, static_cast<DWORD>(uninstall::kExitInstallFolderRefused));
        EXPECT_TRUE(Contains(run.Log(), c.reason)) << run.Log();
        EXPECT_EQ(ReadTree(folder).size(), files.size()) << "files were removed";
        EXPECT_TRUE(RegString(HKEY_LOCAL_MACHINE, kProductKey, L"AppPath"));
        EXPECT_TRUE(fs::exists(other));
    }
    // The same through the uninstaller the user starts: nothing is removed, and it ends with
    // its copy's code.
    auto started = run.Uninstall();
    EXPECT_EQ(started.exitCode, static_cast<DWORD>(uninstall::kExitInstallFolderRefused));
    EXPECT_TRUE(Contains(run.Log(), "uninstall finished: exit code 8")) << run.Log();
    EXPECT_EQ(ReadTree(folder).size(), files.size());
}

// Without its scripts, or with one that does not load, the uninstaller removes nothing and
// ends with code 2; /? lists the switches.
TEST_F(BrokenUninstaller, MissingOrDamagedScriptsEndWithCode2) {
    UninstallRun run(L"broken");
    run.InstallSilently();
    const std::wstring& folder = run.folders.install;
    const auto files = ReadTree(folder);
    { std::ofstream(fs::path(folder + L"\\Uninst.dar1"), std::ios::binary | std::ios::trunc) << "\x1bLuaR damaged"; }
    auto damaged = run.Uninstall();
    EXPECT_EQ(damaged.exitCode, static_cast<DWORD>(platform::kExitScriptsNotLoaded));
    EXPECT_TRUE(debugrun::HasLine(damaged, L"ky uninstall script does not load: " + folder + L"\\Uninst.dar1\r\n"));
    fs::remove(folder + L"\\Uninst.dar0");
    auto missing = run.Uninstall();
    EXPECT_EQ(missing.exitCode, static_cast<DWORD>(platform::kExitScriptsNotLoaded));
    EXPECT_TRUE(debugrun::HasLine(missing, L"ky uninstall script missing: " + folder + L"\\Uninst.dar0\r\n"));
    EXPECT_EQ(ReadTree(folder).size(), files.size() - 1);
    EXPECT_TRUE(RegString(HKEY_LOCAL_MACHINE, kUninstallKey, L"InstallLocation"));
    EXPECT_TRUE(run.PrivateCopies().empty());

    const std::wstring usage = run.folders.root + L"\\usage.txt";
    std::wstring command = L"cmd /c \"\"" + folder + L"\\Uninstall.exe\" /? > \"" + usage + L"\"\"";
    auto help = debugrun::RunAndCapture(command, 30000);
    EXPECT_EQ(help.exitCode, 0u);
    std::string text = testsupport::ReadWholeFile(usage);
    EXPECT_TRUE(Contains(text, "Uninstaller switches:")) << text;
    EXPECT_TRUE(Contains(text, "/Silent")) << text;
    EXPECT_TRUE(Contains(text, "Uninstaller exit codes:")) << text;
}


// While another uninstaller holds the product's uninstall name, a second one changes nothing
// and ends with code 10: the one the user starts silently, a copy started directly, and the
// one started with its page (after a box that says so). Once the name is free again the
// uninstall runs.
TEST_F(SilentUninstall, WhileAnotherRunsChangesNothingAndEndsWithCode10) {
    UninstallRun run(L"second");
    run.InstallSilently();
    const std::wstring& folder = run.folders.install;
    const std::wstring copy = run.CopyUninstaller(L"copy");
    const auto files = ReadTree(folder);
    {
        platform::UniqueHandle held(CreateMutexW(nullptr, FALSE, kUninstallMutex));
        ASSERT_TRUE(held);
        ASSERT_NE(GetLastError(), static_cast<DWORD>(ERROR_ALREADY_EXISTS));
        struct Case {
            const char* form;
            std::wstring program, switches;
        };
        for (const Case& c : {Case{"started by the user", folder + L"\\Uninstall.exe", L"/Silent"},
                              Case{"private copy", copy + L"\\Uninstall.exe", L"/Folder \"" + folder + L"\" /Silent"}}) {
            SCOPED_TRACE(c.form);
            auto result = run.Uninstall(c.program, c.switches);
            ASSERT_TRUE(result.started);
            EXPECT_EQ(result.exitCode, static_cast<DWORD>(uninstall::kExitAnotherUninstallRuns));
            EXPECT_TRUE(ReadTree(folder) == files) << "files were removed";
            EXPECT_TRUE(RegString(HKEY_LOCAL_MACHINE, kUninstallKey, L"InstallLocation"));
            EXPECT_TRUE(RegString(HKEY_LOCAL_MACHINE, kProductKey, L"AppPath"));
        }
        // Started as the uninstall entry starts it, with its page: a box says so first.
        {
            ScopedEnvironment env;
            run.SetEnvironment(env, run.folders.temp);
            auto windowed = testsupport::RunAnsweringBox(L"\"" + folder + L"\\Uninstall.exe\"",
                                                         std::wstring(kProductName) + L" - 卸载", 60000);
            EXPECT_EQ(windowed.process.exitCode, static_cast<DWORD>(uninstall::kExitAnotherUninstallRuns));
            EXPECT_NE(windowed.boxText.find(L"的卸载程序已在运行"), std::wstring::npos) << Narrow(windowed.boxText);
            EXPECT_TRUE(ReadTree(folder) == files) << "files were removed";
        }
        EXPECT_TRUE(run.PrivateCopies().empty()) << "a copy was made";
        std::string log = run.Log();
        EXPECT_TRUE(Contains(log, u8"的卸载程序已在运行")) << log;
        EXPECT_FALSE(Contains(log, "uninstall ORVSE_BeforeInit")) << log;
    }
    auto result = run.Uninstall();
    EXPECT_EQ(result.exitCode, static_cast<DWORD>(platform::kExitOk));
    EXPECT_FALSE(RegString(HKEY_LOCAL_MACHINE, kUninstallKey, L"InstallLocation"));
    EXPECT_TRUE(Contains(run.Log(), "uninstall finished: exit code 0")) << run.Log();
}

bool KeyExists(HKEY root, const std::wstring& key) {
    HKEY opened = nullptr;
    if (RegOpenKeyExW(root, key.c_str(), 0, KEY_READ, &opened) != ERROR_SUCCESS) return false;
    RegCloseKey(opened);
    return true;
}

// The values the settings' global_custom_reg_list had the install write go, and each key of
// theirs that is left empty; a key the user made beside them stays, and so does a key of
// theirs that holds a value of the user's (without the install's value).
TEST_F(SilentUninstall, RemovesTheSettingsOwnRegistryValuesAndKeepsTheUsers) {
    const std::wstring base = L"Software\\ZUZevedCustomTest";
    auto clean = [&] {
        RegDeleteTreeW(HKEY_CURRENT_USER, base.c_str());
        RegDeleteTreeW(HKEY_LOCAL_MACHINE, base.c_str());
    };
    clean();
    ScopedEnvironment env;
    env.Set(L"INSTALL_TEST_CUSTOM_REG", L"ZUZevedCustomTest");
    UninstallRun run(L"customreg");
    run.InstallSilently();
    const std::wstring channel = base + L"\\Channel", update = base + L"\\Update", shared = base + L"\\Shared";
    ASSERT_EQ(RegString(HKEY_CURRENT_USER, channel.c_str(), L"Source"), std::optional<std::wstring>(L"loopback"));
    EXPECT_EQ(RegDword(HKEY_CURRENT_USER, channel.c_str(), L"Level"), std::optional<DWORD>(2));
    EXPECT_EQ(RegString(HKEY_LOCAL_MACHINE, update.c_str(), L""), std::optional<std::wstring>(L"daily"));
    EXPECT_EQ(RegDword(HKEY_CURRENT_USER, shared.c_str(), L"Flag"), std::optional<DWORD>(1));
    // What the user made: a key beside the product's, and a value in one of its keys.
    const std::wstring mine = base + L"\\Mine";
    const wchar_t note[] = L"mine";
    ASSERT_EQ(RegSetKeyValueW(HKEY_CURRENT_USER, mine.c_str(), L"Note", REG_SZ, note, sizeof note), ERROR_SUCCESS);
    ASSERT_EQ(RegSetKeyValueW(HKEY_CURRENT_USER, shared.c_str(), L"Mine", REG_SZ, note, sizeof note), ERROR_SUCCESS);

    auto result = run.Uninstall();
    EXPECT_EQ(result.exitCode, static_cast<DWORD>(platform::kExitOk));
    EXPECT_FALSE(KeyExists(HKEY_CURRENT_USER, channel));
    EXPECT_FALSE(KeyExists(HKEY_LOCAL_MACHINE, update));
    EXPECT_FALSE(RegDword(HKEY_CURRENT_USER, shared.c_str(), L"Flag"));
    EXPECT_EQ(RegString(HKEY_CURRENT_USER, shared.c_str(), L"Mine"), std::optional<std::wstring>(note));
    EXPECT_EQ(RegString(HKEY_CURRENT_USER, mine.c_str(), L"Note"), std::optional<std::wstring>(note));
    EXPECT_TRUE(Contains(run.Log(), "\\ZUZevedCustomTest\\Shared  kept: it holds what the install did not write"))
        << run.Log();
    clean();
}

// A temporary folder whose path passes MAX_PATH (no program could be started from there)
// does not matter: the uninstaller's copy runs from the Windows folder's Temp, the uninstall
// completes, and the copy's program is gone afterwards.
TEST_F(SilentUninstall, WithATemporaryFolderPastMaxPathRunsItsCopyFromTheWindowsFolder) {
    UninstallRun run(L"longtemp");
    run.InstallSilently();
    std::wstring temp = run.folders.root + L"\\temp";
    ASSERT_TRUE(CreateDirectoryW(temp.c_str(), nullptr));
    while (temp.size() < MAX_PATH + 20) {
        temp += L"\\" + std::wstring(40, L't');
        ASSERT_TRUE(CreateDirectoryW((L"\\\\?\\" + temp).c_str(), nullptr)) << GetLastError();
    }
    const std::wstring logPath = run.folders.root + L"\\longtemp.log";
    auto result = run.Uninstall(run.folders.install + L"\\Uninstall.exe", L"/Silent /Log \"" + logPath + L"\"", temp);
    EXPECT_EQ(result.exitCode, static_cast<DWORD>(platform::kExitOk));
    const std::string log = testsupport::ReadWholeFile(logPath);
    EXPECT_TRUE(Contains(log, "uninstall finished: exit code 0")) << log;
    EXPECT_FALSE(RegString(HKEY_LOCAL_MACHINE, kUninstallKey, L"InstallLocation"));
    EXPECT_FALSE(fs::exists(run.folders.install));

    const std::string copy = CopyFolderIn(log);
    ASSERT_FALSE(copy.empty()) << log;
    wchar_t windows[MAX_PATH] = {};
    GetWindowsDirectoryW(windows, MAX_PATH);
    EXPECT_EQ(_wcsnicmp(fs::u8path(copy).wstring().c_str(), (std::wstring(windows) + L"\\Temp\\Uninst{").c_str(),
                        wcslen(windows) + 13), 0) << copy;
    EXPECT_TRUE(testsupport::WaitUntil([&] { return !fs::exists(fs::u8path(copy + "\\Uninstall.exe")); }, 10000, 50))
        << copy;
    EXPECT_TRUE(testsupport::DeletedAtRestart(fs::u8path(copy).wstring()));
    RemoveDirectoryW(fs::u8path(copy).wstring().c_str());  // as the restart would
    // The long folders, deepest first: the test's folders go by their plain paths.
    for (const std::wstring top = run.folders.root + L"\\temp"; temp.size() >= top.size(); temp.resize(temp.rfind(L'\\')))
        RemoveDirectoryW((L"\\\\?\\" + temp).c_str());
}

}  // namespace
