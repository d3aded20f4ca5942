// The statistics module in the windowed run: an installer started without the silent
// switch starts the module with the shipped product key and dispatch host, reports the two
// actions of the install button when the button is pressed, and stops the module when the
// window closes. The library's call journal beside the installer says what it was told. A
// library that never returns from its close does not keep the installer running.
#include <gtest/gtest.h>

#include <windows.h>
#include <oleacc.h>

#include <filesystem>
#include <string>
#include <vector>

#include "installer_window.h"
#include "test_files.h"
#include "test_paths.h"

namespace fs = std::filesystem;

namespace {

const std::wstring kSeamDir = TEST_BINARY_DIR L"\\tests\\stats\\seam";
const std::wstring kStuckDir = TEST_BINARY_DIR L"\\tests\\stats\\stuck";

std::wstring Unique(const std::wstring& what) {
    return what + L"-" + std::to_wstring(GetCurrentProcessId()) + L"-" + std::to_wstring(GetTickCount64());
}

// The seam installer's settings for a windowed run of its own: its own mutex, an install
// folder under C:\<name>, no silent install.
void SetWindowedRunSettings(const std::wstring& name) {
    const std::wstring installPath = L"C:\\" + name + L"\\" + Unique(L"p");
    SetEnvironmentVariableW(L"H1_TEST_MUTEX", (L"Global\\" + name + L"-" + Unique(L"m")).c_str());
    SetEnvironmentVariableW(L"H1_TEST_INSTALL_PATH", installPath.c_str());
    SetEnvironmentVariableW(L"H1_TEST_ENABLE_SS", L"0");
    SetEnvironmentVariableW(L"H1_TEST_SS", L"0");
}

std::vector<std::string> JournalLines(const fs::path& folder) {
    return testsupport::ReadLines((folder / L"rnstat.journal").wstring());
}

TEST(StatWindowedRun, ReportsTheInstallButtonsActionsThroughTheLibraryBesideTheInstaller) {
    CoInitialize(nullptr);
    const fs::path folder = kSeamDir;
    std::error_code ignored;
    fs::remove(folder / L"rnstat.journal", ignored);
    SetWindowedRunSettings(L"stats-seam");
    {
        windowtest::InstallerRun installer(L"\"" + (folder / L"stats_seam_installer.exe").wstring() + L"\"");
        ASSERT_NE(installer.WaitForWindow(), nullptr);
        ASSERT_TRUE(installer.Press(ROLE_SYSTEM_PUSHBUTTON, L"快速安装"));
        // These settings leave out the completion view: the product is started (there is
        // none here) and the window closes by itself.
        ASSERT_TRUE(installer.Finished(60000));
        EXPECT_EQ(installer.Result().exitCode, 0u);
    }
    fs::remove_all(L"C:\\stats-seam", ignored);

    std::vector<std::string> journal = JournalLines(folder);
    ASSERT_EQ(journal.size(), 9u) << testing::PrintToString(journal);
    // The settings name the mutex, so the app id is 0. The channel is whatever the shared
    // product key holds while install tests run beside this one.
    EXPECT_EQ(journal[0], "stat_appid\t0");
    EXPECT_EQ(journal[1].rfind("stat_unionid\t", 0), 0u) << journal[1];
    EXPECT_EQ(std::vector<std::string>(journal.begin() + 2, journal.end()),
              (std::vector<std::string>{
                  "stat_version_ex\t3\t4\t5\t6",
                  "stat_dispatch_addr\tdispatch.stat.example.net\t8700",
                  "stat_init",
                  "stat_mutilaction\t25104\t1\t0",
                  "stat_mutilaction\t25106\t1\t0",
                  "stat_offline",
                  "stat_close\t200",
              }));
    CoUninitialize();
}

// A library whose close never returns cannot hold the installer open: once the window has
// closed the run has a bounded time to end, and then it ends with its own exit code and a
// debug line that says why.
TEST(StatWindowedRun, ALibraryThatNeverClosesDoesNotKeepTheInstallerRunning) {
    CoInitialize(nullptr);
    const fs::path folder = kStuckDir;
    std::error_code ignored;
    fs::remove(folder / L"stat_close.entered", ignored);
    SetWindowedRunSettings(L"stats-stuck");
    {
        // Within ctest's two minutes the runner ends a hung installer itself, with its stacks.
        windowtest::InstallerRun installer(L"\"" + (folder / L"stats_seam_installer.exe").wstring() + L"\"", 95000);
        ASSERT_NE(installer.WaitForWindow(), nullptr);
        ASSERT_TRUE(installer.Press(ROLE_SYSTEM_PUSHBUTTON, L"快速安装"));
        // The window closes by itself (no completion view); the catch-up takes up to 5 s and
        // the deadline 20 s more.
        ASSERT_TRUE(installer.Finished(90000)) << "the installer still runs inside the library's close";
        const debugrun::ProcessResult& result = installer.Result();
        EXPECT_FALSE(result.timedOut);
        EXPECT_EQ(result.exitCode, 0u) << "the install was done: the run's own code";
        EXPECT_TRUE(debugrun::HasLine(result, L"ky the run ended 20000 ms ago and the process is still shutting down: "
                                              L"it ends now with exit code 0"));
    }
    EXPECT_TRUE(fs::exists(folder / L"stat_close.entered")) << "the close was reached, and never returned";
    fs::remove_all(L"C:\\stats-stuck", ignored);
    CoUninitialize();
}

}  // namespace
