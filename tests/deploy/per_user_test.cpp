// Lumenote, the per-user sample product, as a package manager and its user meet it: the
// winget manifest says Scope: user and both programs run as invoker; the manifest's own
// switches install it into %LOCALAPPDATA%\Programs\Lumenote with its uninstall entry in HKCU
// only, the one the manifest names; its uninstaller runs its copy from the user's temporary
// folder and leaves the prefix as it was. A step that needs administrator rights ends the
// install with the install-failed code and a message, and what the install changed is put
// back; a killed install's journal is found in HKCU by the next run.
#include <gtest/gtest.h>

#include <windows.h>
#include <oleacc.h>
#include <shlobj.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "deploy_test_paths.h"
#include "error_box.h"
#include "install_test_support.h"
#include "installer_window.h"
#include "module_resources.h"
#include "platform/com_support.h"
#include "platform/exit_codes.h"
#include "platform/text.h"
#include "prefix_snapshot.h"
#include "process_wait.h"
#include "test_files.h"
#include "winget_manifest.h"

namespace fs = std::filesystem;
using namespace deploytest;
using namespace installtest;

namespace {

const std::wstring kLumenoteSetup = DEPLOY_LUMENOTE_SETUP;
const std::wstring kAdminProbeSetup = testsupport::BesideTestProgram(L"lumenote_admin_probe_setup.exe");
constexpr wchar_t kUninstallKey[] = L"Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Lumenote";
constexpr wchar_t kJournalPointers[] = L"SOFTWARE\\SetupEngine\\InstallJournals";
const std::vector<std::wstring> kPendingRenames = {
    L"HKLM\\System\\ControlSet001\\Control\\Session Manager\\\\\"PendingFileRenameOperations\"",
    L"HKLM\\System\\CurrentControlSet\\Control\\Session Manager\\\\\"PendingFileRenameOperations\""};

std::wstring DefaultFolder() { return SpecialFolder(CSIDL_LOCAL_APPDATA) + L"\\Programs\\Lumenote"; }
std::wstring StartMenuLink() { return SpecialFolder(CSIDL_PROGRAMS) + L"\\Lumenote.lnk"; }

bool KeyExists(HKEY root, const wchar_t* key) {
    HKEY opened = nullptr;
    if (RegOpenKeyExW(root, key, 0, KEY_READ, &opened) != ERROR_SUCCESS) return false;
    RegCloseKey(opened);
    return true;
}

void RemoveLumenoteTraces() {
    RegDeleteTreeW(HKEY_CURRENT_USER, kUninstallKey);
    RegDeleteKeyW(HKEY_CURRENT_USER, kUninstallKey);
    RegDeleteTreeW(HKEY_LOCAL_MACHINE, L"SOFTWARE\\Lumenote");
    RegDeleteTreeW(HKEY_CLASSES_ROOT, L".lumenote");
    for (HKEY root : {HKEY_CURRENT_USER, HKEY_LOCAL_MACHINE}) {
        RegDeleteTreeW(root, L"SOFTWARE\\SetupEngine");
        RegDeleteKeyW(root, L"SOFTWARE\\SetupEngine");
    }
    std::error_code ignored;
    fs::remove_all(DefaultFolder(), ignored);
    // What an install into the Programs folder itself would have written there.
    const fs::path programs = fs::path(DefaultFolder()).parent_path();
    for (const wchar_t* name : {L"Lumenote.exe", L"readme.txt", L"notes", L"Uninstall.exe", L"Uninst.dar0", L"Uninst.dar1"})
        fs::remove_all(programs / name, ignored);
    fs::remove(StartMenuLink(), ignored);
}

// The level an engine program's own manifest asks Windows for.
std::string RequestedLevel(const std::wstring& program) {
    auto manifest = testsupport::ReadModuleResource(program, MAKEINTRESOURCEW(24), MAKEINTRESOURCEW(1));
    if (!manifest) return "no manifest";
    const size_t at = manifest->find("requestedExecutionLevel level=\"");
    if (at == std::string::npos) return "no requested level";
    const size_t start = at + 31;
    return manifest->substr(start, manifest->find('"', start) - start);
}

std::string Joined(const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& line : lines) text += line + "\n";
    return text;
}

bool AnyLineHas(const std::vector<std::wstring>& lines, const std::wstring& part) {
    return std::any_of(lines.begin(), lines.end(), [&](const std::wstring& line) { return line.find(part) != std::wstring::npos; });
}

class PerUser : public ::testing::Test {
protected:
    void SetUp() override {
        RemoveLumenoteTraces();
        env_.Set(L"TEMP", folders_.temp);
        env_.Set(L"TMP", folders_.temp);
        manifest_ = InstallerManifest(kLumenoteSetup);
        ASSERT_FALSE(manifest_.values.empty()) << "no winget installer manifest beside " << Narrow(kLumenoteSetup);
    }
    void TearDown() override { RemoveLumenoteTraces(); }

    // Everything under drive C:, both hives and the services, but the test's own folders
    // (the logs and the uninstaller's copy are in its temporary folder) and the list of
    // deletions at the restart (Wine lets any program write it; Windows only administrators).
    snapshot::Snapshot TakeSnapshot() const {
        snapshot::Options options;
        options.skipFolders = {folders_.root};
        options.skipKeys = kPendingRenames;
        return snapshot::Take(options);
    }

    ScopedEnvironment env_;
    TestFolders folders_{L"peruser"};
    Manifest manifest_;
    // A window of the test's own: Wine's desktop process starts with the first window and
    // rewrites its display keys in HKLM when it does, which must happen before the first
    // snapshot (the install tests have their listener window for it).
    Listener desktop_;
};

TEST_F(PerUser, InstallsThroughItsWingetSwitchesIntoTheUsersProgramsAndUninstallsToNothing) {
    EXPECT_EQ(manifest_.Get("Scope"), "user");
    EXPECT_EQ(manifest_.Get("ElevationRequirement"), "elevationProhibited");
    EXPECT_EQ(manifest_.Get("InstallerType"), "exe");
    EXPECT_EQ(manifest_.Get("InstallerSha256"), Sha256Hex(testsupport::ReadWholeFile(kLumenoteSetup)));
    EXPECT_EQ(RequestedLevel(kLumenoteSetup), "asInvoker");

    // The user's Programs folder and uninstall key are every per-user product's: they are
    // there before and stay.
    fs::create_directories(fs::path(DefaultFolder()).parent_path());
    HKEY uninstallKeys = nullptr;
    ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, L"Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall", 0, nullptr, 0,
                              KEY_READ, nullptr, &uninstallKeys, nullptr),
              ERROR_SUCCESS);
    RegCloseKey(uninstallKeys);
    snapshot::SettleFirstUse();
    const snapshot::Snapshot before = TakeSnapshot();

    // winget's silent install without a location: the product's default folder.
    const std::wstring log = folders_.root + L"\\winget.log";
    auto installed = debugrun::RunAndCapture(WingetCommand(kLumenoteSetup, manifest_, "Silent", L"", log), 120000);
    ASSERT_TRUE(installed.started);
    ASSERT_EQ(installed.exitCode, static_cast<DWORD>(platform::kExitOk)) << testsupport::ReadWholeFile(log);
    EXPECT_TRUE(fs::exists(DefaultFolder() + L"\\Lumenote.exe"));
    EXPECT_TRUE(fs::exists(DefaultFolder() + L"\\notes\\welcome.txt"));
    EXPECT_TRUE(fs::exists(StartMenuLink()));
    EXPECT_EQ(RequestedLevel(DefaultFolder() + L"\\Uninstall.exe"), "asInvoker") << "the uninstaller runs as invoker";

    // The entry is the one AppsAndFeaturesEntries names, and only in the user's hive, from
    // which winget tells a per-user install.
    const std::wstring key = L"Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\" +
                             platform::Utf8ToWide(manifest_.Get("ProductCode"));
    for (const char* value : {"DisplayName", "Publisher", "DisplayVersion"}) {
        auto written = RegString(HKEY_CURRENT_USER, key.c_str(), platform::Utf8ToWide(value).c_str());
        ASSERT_TRUE(written) << value;
        EXPECT_EQ(Narrow(*written), manifest_.Get(value)) << value;
    }
    EXPECT_EQ(RegString(HKEY_CURRENT_USER, key.c_str(), L"InstallLocation"), DefaultFolder());
    EXPECT_FALSE(KeyExists(HKEY_LOCAL_MACHINE, key.c_str())) << "a per-user install's entry is in HKCU only";

    // Nothing of the machine's changed: no HKLM key or value, no service, no file outside
    // the user's profile.
    const std::string profile = Narrow(SpecialFolder(CSIDL_PROFILE));
    for (const std::string& entry : snapshot::Difference(before, TakeSnapshot())) {
        EXPECT_EQ(entry.find(" HKLM\\"), std::string::npos) << entry;
        EXPECT_NE(entry.rfind("+ service", 0), 0u) << entry;
        if (entry.find(" file ") != std::string::npos || entry.find(" dir ") != std::string::npos) {
            EXPECT_NE(entry.find(" " + profile + "\\"), std::string::npos) << entry;
        }
    }

    // The uninstall as Programs and Features (and winget) starts it.
    auto quiet = RegString(HKEY_CURRENT_USER, key.c_str(), L"QuietUninstallString");
    ASSERT_TRUE(quiet);
    auto uninstalled = debugrun::RunAndCapture(*quiet, 60000);
    ASSERT_TRUE(uninstalled.started);
    EXPECT_TRUE(snapshot::WaitForProcessesNamed(L"Uninstall.exe", 120000)) << "the uninstaller's copy did not end";
    EXPECT_EQ(uninstalled.exitCode, static_cast<DWORD>(platform::kExitOk));
    // Its copy ran from the user's own temporary folder, which a non-elevated program can write.
    const std::string uninstallLog = TodaysLog(folders_.temp);
    const std::string started = "uninstaller's copy started from ";
    const size_t at = uninstallLog.find(started);
    ASSERT_NE(at, std::string::npos) << uninstallLog;
    EXPECT_EQ(uninstallLog.compare(at + started.size(), Narrow(folders_.temp).size() + 8, Narrow(folders_.temp) + "\\Uninst{"), 0)
        << uninstallLog.substr(at, 200);

    const auto left = snapshot::Difference(before, TakeSnapshot());
    EXPECT_TRUE(left.empty()) << Joined(left);
}

// winget's default mode, silent with progress: the window shows the install, asks nothing,
// and ends with the code; the product goes where the manifest's location switch says.
TEST_F(PerUser, WingetsDefaultModeShowsTheInstallAndEndsWithItsCode) {
    const std::wstring folder = folders_.root + L"\\passive\\Lumenote";
    windowtest::InstallerRun window(WingetCommand(kLumenoteSetup, manifest_, "SilentWithProgress", folder, L""));
    ASSERT_NE(window.WaitForWindow(), nullptr) << "the window shows the install";
    ASSERT_TRUE(window.Finished(60000));
    EXPECT_EQ(window.Result().exitCode, static_cast<DWORD>(platform::kExitOk));
    EXPECT_TRUE(fs::exists(folder + L"\\Lumenote.exe"));
    EXPECT_EQ(RegString(HKEY_CURRENT_USER, kUninstallKey, L"InstallLocation"), folder);
    EXPECT_FALSE(ProcessRuns(L"Lumenote.exe")) << "a passive install does not start the product";
}

// Each step a per-user install may not take, in the install event after the files and the
// HKCU entry are written (installed into the test's own folder).
struct AdminStep {
    const wchar_t* name;
    const wchar_t* refused;  // what the debug line says cannot be done
};

TEST_F(PerUser, AStepThatNeedsAdministratorRightsEndsTheInstallAsFailedWithAMessage) {
    EXPECT_EQ(RequestedLevel(kAdminProbeSetup), "asInvoker");
    const AdminStep steps[] = {
        {L"hklm", L"change HKLM\\SOFTWARE\\Lumenote"},
        {L"hklm_delete", L"change HKLM\\SOFTWARE\\Lumenote"},
        {L"classes_root", L"change HKCR\\.lumenote"},
        {L"service", L"control the service LumenoteSync"},
        {L"firewall", L"netsh.exe (services and firewall rules are the machine's)"},
        {L"service_tool", L"sc.exe (services and firewall rules are the machine's)"},
        {L"elevated_start", L"Lumenote.exe as administrator"},
        {L"com_registration", L"regsvr32 registers for the machine"},
        {L"restart_deletion", L"readme.txt for deletion at the next restart (that list is the machine's)"},
    };
    for (const AdminStep& step : steps) {
        SCOPED_TRACE(Narrow(step.name));
        ScopedEnvironment env;
        env.Set(L"LUMENOTE_ADMIN_STEP", step.name);
        const std::wstring temp = folders_.root + L"\\" + step.name + L"-tmp";
        fs::create_directories(temp);
        env.Set(L"TEMP", temp);
        env.Set(L"TMP", temp);
        const std::wstring folder = folders_.root + L"\\" + step.name + L"\\Lumenote";
        auto result = debugrun::RunAndCapture(
            L"\"" + kAdminProbeSetup + L"\" /Unattended \"-path=" + folder + L"\"", 120000);
        ASSERT_TRUE(result.started);
        EXPECT_EQ(result.exitCode, static_cast<DWORD>(platform::kExitInstallFailed));
        EXPECT_TRUE(AnyLineHas(result.debugLines, L"a per-user install cannot"));
        EXPECT_TRUE(AnyLineHas(result.debugLines, step.refused)) << "the refusal names the step";
        const std::string log = TodaysLog(temp);
        EXPECT_TRUE(Contains(log, "it needs administrator rights; the install ends as failed")) << log;
        // The box, logged as nobody watches (in the code page, as the log writes boxes).
        EXPECT_TRUE(Contains(log, "message box \"" + platform::WideToAnsi(L"需要管理员权限") + "\" not shown, answered OK (1): " +
                                      platform::WideToAnsi(L"此步骤需要管理员权限")))
            << log;
        EXPECT_FALSE(Contains(log, "went on")) << "the step returned to the script";
        // The step did nothing, and what the install changed is put back.
        EXPECT_FALSE(KeyExists(HKEY_LOCAL_MACHINE, L"SOFTWARE\\Lumenote"));
        EXPECT_FALSE(KeyExists(HKEY_CLASSES_ROOT, L".lumenote"));
        EXPECT_FALSE(KeyExists(HKEY_CURRENT_USER, kUninstallKey)) << "the entry the install wrote is taken back";
        EXPECT_FALSE(fs::exists(folder)) << "the folder the install made is removed";
    }
}

// Someone at the window is told: the box names the step, and the install ends as failed once
// it is answered.
TEST_F(PerUser, AtTheWindowTheStepThatNeedsAdministratorRightsIsToldInABox) {
    platform::ScopedCoInitialize com;  // the window is read through its accessibility interface
    ScopedEnvironment env;
    env.Set(L"LUMENOTE_ADMIN_STEP", L"hklm");
    const std::wstring folder = folders_.root + L"\\window\\Lumenote";
    windowtest::InstallerRun window(L"\"" + kAdminProbeSetup + L"\" \"-path=" + folder + L"\"");
    ASSERT_NE(window.WaitForWindow(), nullptr);
    ASSERT_TRUE(window.WaitFor(ROLE_SYSTEM_PUSHBUTTON, L"快速安装"));
    EXPECT_FALSE(window.Screenshot(L"per_user_first_view").empty());
    ASSERT_TRUE(window.Press(ROLE_SYSTEM_PUSHBUTTON, L"快速安装"));
    auto box = window.WaitForBox(L"需要管理员权限", 60000);
    ASSERT_TRUE(box) << "no box for the step";
    EXPECT_NE(box->text.find(L"change HKLM\\SOFTWARE\\Lumenote"), std::wstring::npos) << Narrow(box->text);
    windowtest::InstallerRun::Answer(*box, IDOK);
    ASSERT_TRUE(window.Finished(30000));
    EXPECT_EQ(window.Result().exitCode, static_cast<DWORD>(platform::kExitInstallFailed));
    EXPECT_FALSE(fs::exists(folder)) << "what the install made is taken back";
    EXPECT_FALSE(KeyExists(HKEY_CURRENT_USER, kUninstallKey));
    EXPECT_FALSE(KeyExists(HKEY_LOCAL_MACHINE, L"SOFTWARE\\Lumenote"));
}

// The user's Programs folder holds every per-user product: no install may own it (its
// uninstaller would refuse to remove it), whatever the switch or the stored entry says.
TEST_F(PerUser, TheUsersProgramsFolderItselfIsNoInstallFolder) {
    const std::wstring programs = fs::path(DefaultFolder()).parent_path().wstring();
    fs::create_directories(programs);
    auto result = debugrun::RunAndCapture(L"\"" + kLumenoteSetup + L"\" /Unattended \"-path=" + programs + L"\"", 120000);
    ASSERT_TRUE(result.started);
    EXPECT_EQ(result.exitCode, static_cast<DWORD>(platform::kExitInstallFailed));
    EXPECT_TRUE(AnyLineHas(result.debugLines, L"install folder refused because it is a folder of the system or its users"));
    EXPECT_FALSE(fs::exists(programs + L"\\Lumenote.exe"));
    EXPECT_FALSE(KeyExists(HKEY_CURRENT_USER, kUninstallKey));
}

// A per-user install has no administrator rights to write the machine's list of journals:
// its journal is named in HKCU, where the next run of the product finds and puts it back.
TEST_F(PerUser, AKilledInstallIsPutBackFromItsJournalInTheUsersHive) {
    const std::wstring folder = folders_.root + L"\\killed\\Lumenote";
    auto killed = debugrun::RunAndCapture(L"\"" + kLumenoteSetup + L"\" /Unattended \"-path=" + folder + L"\"", 120000,
                                          L"UnCompress successful.");
    ASSERT_TRUE(killed.killed);
    EXPECT_TRUE(RegString(HKEY_CURRENT_USER, kJournalPointers, L"Lumenote")) << "the journal is named in HKCU";
    EXPECT_FALSE(KeyExists(HKEY_LOCAL_MACHINE, kJournalPointers)) << "and not in HKLM";
    EXPECT_TRUE(fs::exists(folder + L"\\Lumenote.exe"));

    // The next run puts the killed one back before it does anything else; its own install
    // into the same folder completes.
    auto again = debugrun::RunAndCapture(L"\"" + kLumenoteSetup + L"\" /Unattended \"-path=" + folder + L"\"", 120000);
    EXPECT_EQ(again.exitCode, static_cast<DWORD>(platform::kExitOk));
    EXPECT_TRUE(AnyLineHas(again.debugLines, L"install journal: rolling back the install into " + folder));
    EXPECT_FALSE(RegString(HKEY_CURRENT_USER, kJournalPointers, L"Lumenote")) << "committed: no journal left";
    EXPECT_TRUE(fs::exists(folder + L"\\Lumenote.exe"));
    EXPECT_EQ(RegString(HKEY_CURRENT_USER, kUninstallKey, L"InstallLocation"), folder);
}

}  // namespace
