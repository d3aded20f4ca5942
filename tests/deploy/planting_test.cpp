// An installer run from the Downloads folder, with a library planted beside it under the
// name of every library it imports or loads that is not one of Windows' known DLLs. Wine
// prefers its own system libraries; WINEDLLOVERRIDES "<names>=n,b" makes it search for
// these names as Windows does (the program's folder first), so a planted copy would be
// taken if the installer let the search reach its folder.
#include <gtest/gtest.h>

#include <windows.h>
#include <knownfolders.h>
#include <shlobj.h>

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "platform/exit_codes.h"
#include "install_test_support.h"
#include "platform/known_folders.h"
#include "deploy_test_paths.h"
#include "deploy_test_support.h"
#include "error_box.h"
#include "test_files.h"

namespace fs = std::filesystem;
using namespace installtest;

namespace {

// Imported by the installer (crypt32, bcrypt, gdiplus: bound late), loaded by libraries it
// uses (secur32 and the rest by libcurl and Windows' own libraries), or loaded from its own
// folder by design (rnstat, the statistics library).
// version.dll is checked in the import table instead (see verify_signatures.cmake): Wine's
// own user32 imports it, so under Wine a planted copy is loaded before the installer's first
// line runs; Windows' user32 does not import it.
const wchar_t* const kPlanted[] = {L"crypt32", L"bcrypt", L"secur32", L"sspicli", L"winhttp",
                                   L"wininet", L"winmm", L"iphlpapi", L"dnsapi", L"userenv", L"uxtheme",
                                   L"dwmapi", L"oleacc", L"comctl32", L"gdiplus", L"cryptbase", L"msasn1", L"ncrypt",
                                   L"wintrust", L"rnstat"};

std::vector<std::wstring> Markers(const std::wstring& folder) {
    std::vector<std::wstring> found;
    for (const auto& entry : fs::directory_iterator(folder))
        if (entry.path().extension() == L".loaded") found.push_back(entry.path().filename().wstring());
    return found;
}

TEST(Planting, NoLibraryBesideTheInstallerIsLoaded) {
    const std::wstring downloads = platform::KnownFolderPath(FOLDERID_Downloads);
    ASSERT_FALSE(downloads.empty());
    struct EmptiedFolder {
        std::wstring folder;
        explicit EmptiedFolder(std::wstring path) : folder(std::move(path)) { Empty(); }  // an interrupted run's too
        ~EmptiedFolder() { Empty(); }
        void Empty() const {
            std::error_code ignored;
            for (const auto& entry : fs::directory_iterator(folder, ignored)) fs::remove(entry.path(), ignored);
        }
    } emptied(downloads);
    const std::wstring installer = downloads + L"\\Setup.exe";
    const std::wstring planted = testsupport::BesideTestProgram(L"planted_dll.dll");
    fs::copy_file(DEPLOY_INSTALL_TEST_SETUP, installer,
                  fs::copy_options::overwrite_existing);
    std::wstring overrides;
    for (const wchar_t* name : kPlanted) {
        fs::copy_file(planted, downloads + L"\\" + name + L".dll", fs::copy_options::overwrite_existing);
        if (std::wstring(name) != L"rnstat") overrides += (overrides.empty() ? L"" : L",") + std::wstring(name);
    }

    // The planted library does record its loading when something does load it.
    {
        const std::wstring control = downloads + L"\\control.dll";
        fs::copy_file(planted, control, fs::copy_options::overwrite_existing);
        HMODULE loaded = LoadLibraryW(control.c_str());
        ASSERT_TRUE(loaded);
        FreeLibrary(loaded);
        ASSERT_TRUE(fs::exists(control + L".loaded"));
        fs::remove(control + L".loaded");
    }

    TestFolders folders(L"planting");
    ScopedEnvironment env;
    env.Set(L"TEMP", folders.temp);
    env.Set(L"TMP", folders.temp);
    // Set by the test's definition: Wine takes it from the environment the test started with.
    EXPECT_NE(Env(L"WINEDLLOVERRIDES").find(overrides + L"=n,b"), std::wstring::npos)
        << "native-first order for every planted name: " << Narrow(Env(L"WINEDLLOVERRIDES"));
    // Silent, then windowed: the windowed run's start-up loads the statistics library
    // (its window, if any, is closed as a user would close it).
    for (const wchar_t* mode : {L" /InstallSlience true", L""}) {
        SCOPED_TRACE(Narrow(mode));
        deploytest::WindowWatcher closer(true);
        debugrun::ProcessResult result =
            debugrun::RunAndCapture(L"\"" + installer + L"\" -path=" + folders.install + mode, 180000);
        ASSERT_TRUE(result.started);
        // The windowed run's window is closed before its install: cancelled by the user.
        EXPECT_EQ(result.exitCode, *mode ? static_cast<DWORD>(platform::kExitOk)
                                         : static_cast<DWORD>(platform::kExitCancelledByUser));
        EXPECT_EQ(Markers(downloads), std::vector<std::wstring>{}) << "a planted library was loaded";
        RemoveProductTraces();
    }
    EXPECT_TRUE(fs::exists(folders.install + L"\\" + kMainExe)) << "the install completed";
    EXPECT_TRUE(Contains(TodaysLog(folders.temp), "statistics library not loaded from")) << TodaysLog(folders.temp);

    // A script's HTTPS post binds the late-bound TLS and certificate libraries.
    const std::wstring probe = downloads + L"\\Probe.exe";
    fs::copy_file(testsupport::BesideTestProgram(L"deploy_probe_setup.exe"), probe,
                  fs::copy_options::overwrite_existing);
    const std::wstring answers = folders.temp + L"\\answers.txt";
    env.Set(L"DEPLOY_PROBE_OUT", answers);
    env.Set(L"DEPLOY_PROBE_URL", L"https://127.0.0.1:" + Env(L"H5_HTTPS_PORT") + L"/api/probe");
    debugrun::ProcessResult posted =
        debugrun::RunAndCapture(L"\"" + probe + L"\" -path=" + folders.install + L" /Unattended", 60000);
    ASSERT_TRUE(posted.started);
    EXPECT_EQ(posted.exitCode, 0u);
    EXPECT_EQ(Lines(testsupport::ReadWholeFile(answers)), (std::vector<std::string>{"7", "true", "true"}))
        << "No to the question, nothing to delete, and the post went out";
    EXPECT_EQ(Markers(downloads), std::vector<std::wstring>{}) << "a planted library was loaded";
}

}  // namespace
