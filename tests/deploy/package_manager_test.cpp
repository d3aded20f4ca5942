// What a package manager reads beside the shipped installer, held against what the installer
// does: the winget manifests' switches install the product, the uninstall entry the install
// writes is the one the manifest names (in the hive its scope says), the hash is the signed
// file's, each expected return code is what the installer ends with when that happens, and
// the Chocolatey package installs the same file with the same switches.
#include <gtest/gtest.h>

#include <windows.h>
#include <oleacc.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "deploy_test_paths.h"
#include "install_test_support.h"
#include "installer_window.h"
#include "platform/exit_codes.h"
#include "platform/text.h"
#include "platform/unique_resource.h"
#include "test_files.h"
#include "test_paths.h"
#include "winget_manifest.h"

namespace fs = std::filesystem;
using namespace deploytest;
using namespace installtest;

namespace {

const std::wstring kInstaller = TEST_SETUP_EXE;

class WingetManifest : public ProductTest {
protected:
    void SetUp() override {
        ProductTest::SetUp();
        CoInitialize(nullptr);
        // The shipped installer's statistics go to the real service: nothing leaves here.
        env_.Set(L"DO_NOT_TRACK", L"1");
        env_.Set(L"TEMP", folders_.temp);
        env_.Set(L"TMP", folders_.temp);
        manifest_ = InstallerManifest(kInstaller);
        ASSERT_FALSE(manifest_.values.empty()) << "no winget installer manifest beside " << Narrow(kInstaller);
    }
    void TearDown() override {
        CoUninitialize();
        ProductTest::TearDown();
    }

    ScopedEnvironment env_;
    TestFolders folders_{L"winget"};
    Manifest manifest_;
};

TEST_F(WingetManifest, InstallsThroughItsOwnSwitchesAndNamesTheEntryTheInstallWrites) {
    EXPECT_EQ(manifest_.Get("InstallerType"), "exe");
    EXPECT_EQ(manifest_.Get("Scope"), "machine");
    EXPECT_EQ(manifest_.Get("ElevationRequirement"), "elevatesSelf");
    EXPECT_EQ(manifest_.Get("UpgradeBehavior"), "install");
    EXPECT_EQ(manifest_.Get("Architecture"), "x64");
    const std::string sha256 = Sha256Hex(testsupport::ReadWholeFile(kInstaller));
    ASSERT_EQ(sha256.size(), 64u);
    EXPECT_EQ(manifest_.Get("InstallerSha256"), sha256) << "the hash of the signed installer";

    const std::wstring log = folders_.root + L"\\winget logs\\install.log";
    debugrun::ProcessResult result = debugrun::RunAndCapture(WingetCommand(kInstaller, manifest_, "Silent", folders_.install, log), 180000);
    ASSERT_TRUE(result.started);
    EXPECT_EQ(result.exitCode, 0u);
    EXPECT_TRUE(fs::exists(folders_.install + L"\\" + kMainExe));
    EXPECT_GT(fs::file_size(log), 0u) << "the log is where the Log switch says";

    // winget tells the scope of an install from the hive of its uninstall entry.
    const std::wstring key = L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\" +
                             platform::Utf8ToWide(manifest_.Get("ProductCode"));
    for (const char* value : {"DisplayName", "Publisher", "DisplayVersion"}) {
        auto written = RegString(HKEY_LOCAL_MACHINE, key.c_str(), platform::Utf8ToWide(value).c_str());
        ASSERT_TRUE(written) << value;
        EXPECT_EQ(Narrow(*written), manifest_.Get(value)) << value;
    }
    EXPECT_FALSE(RegString(HKEY_CURRENT_USER, key.c_str(), L"DisplayName")) << "a machine install's entry is in HKLM";
    EXPECT_EQ(RegString(HKEY_LOCAL_MACHINE, key.c_str(), L"InstallLocation"), folders_.install);

    // The version and default-locale manifests name the same package and version.
    const fs::path winget = fs::path(kInstaller).parent_path() / L"winget";
    const std::wstring id = platform::Utf8ToWide(manifest_.Get("PackageIdentifier"));
    const Manifest version = Manifest::Read((winget / (id + L".yaml")).wstring());
    const Manifest locale = Manifest::Read(
        (winget / (id + L".locale." + platform::Utf8ToWide(version.Get("DefaultLocale")) + L".yaml")).wstring());
    EXPECT_EQ(version.Get("ManifestType"), "version");
    EXPECT_EQ(locale.Get("ManifestType"), "defaultLocale");
    for (const Manifest* other : {&version, &locale}) {
        EXPECT_EQ(other->Get("PackageIdentifier"), manifest_.Get("PackageIdentifier"));
        EXPECT_EQ(other->Get("PackageVersion"), manifest_.Get("DisplayVersion"));
    }
    EXPECT_EQ(locale.Get("PackageName"), manifest_.Get("DisplayName"));
    EXPECT_EQ(locale.Get("Publisher"), manifest_.Get("Publisher"));

    // Chocolatey: the same file by its hash, the same silent switch, the same success codes.
    const fs::path chocolatey = fs::path(kInstaller).parent_path() / L"chocolatey";
    const std::string script = testsupport::ReadWholeFile((chocolatey / L"tools" / L"chocolateyInstall.ps1").wstring());
    std::string lowerHash = sha256;
    for (char& c : lowerHash) c = static_cast<char>(tolower(static_cast<unsigned char>(c)));
    EXPECT_TRUE(Contains(script, "checksum64 = '" + lowerHash + "'")) << script;
    EXPECT_TRUE(Contains(script, "silentArgs     = \"" + manifest_.Get("Silent") + " /Log")) << script;
    EXPECT_TRUE(Contains(script, "validExitCodes = @(0, 3010)")) << script;
    EXPECT_TRUE(Contains(script, "url64bit = '" + manifest_.Get("InstallerUrl") + "'")) << script;
    bool nuspecFound = false;
    for (const auto& entry : fs::directory_iterator(chocolatey)) {
        if (entry.path().extension() != L".nuspec") continue;
        nuspecFound = true;
        const std::string nuspec = testsupport::ReadWholeFile(entry.path().wstring());
        EXPECT_TRUE(Contains(nuspec, "<version>" + manifest_.Get("DisplayVersion") + "</version>")) << nuspec;
        EXPECT_TRUE(Contains(nuspec, "<title>" + manifest_.Get("DisplayName") + "</title>")) << nuspec;
    }
    EXPECT_TRUE(nuspecFound);
}

// Every entry of ExpectedReturnCodes, provoked through the mode winget would use: the user
// leaving the window (interactive), a second install while one runs (silent with progress),
// a file held open in the way (silent). The full disk is its own test, on a small drive.
TEST_F(WingetManifest, EachExpectedReturnCodeIsWhatTheInstallerEndsWith) {
    const std::map<DWORD, std::string> expected = manifest_.ReturnCodes();
    const std::map<DWORD, std::string> documented = {{112, "diskFull"},
                                                     {1602, "cancelledByUser"},
                                                     {1618, "installInProgress"},
                                                     {3010, "rebootRequiredToFinish"}};
    EXPECT_EQ(expected, documented) << "an entry without a provocation here";
    EXPECT_TRUE(Contains(testsupport::ReadWholeFile(WingetFile(kInstaller, L".installer.yaml")), "InstallerSuccessCodes:\n- 3010\n"))
        << "3010 is a success";

    {
        SCOPED_TRACE("cancelledByUser");
        windowtest::InstallerRun window(L"\"" + kInstaller + L"\"");
        ASSERT_NE(window.WaitForWindow(), nullptr);
        ASSERT_TRUE(window.Press(ROLE_SYSTEM_PUSHBUTTON, L"关闭"));
        auto box = window.WaitForBox(L"提醒");
        ASSERT_TRUE(box);
        windowtest::InstallerRun::Answer(*box, IDOK);
        ASSERT_TRUE(window.Finished(30000));
        EXPECT_EQ(Response(manifest_, window.Result().exitCode), "cancelledByUser");
        EXPECT_FALSE(fs::exists(folders_.install));
    }
    {
        SCOPED_TRACE("installInProgress");
        windowtest::InstallerRun first(L"\"" + kInstaller + L"\"");
        ASSERT_NE(first.WaitForWindow(), nullptr);
        debugrun::ProcessResult second =
            debugrun::RunAndCapture(WingetCommand(kInstaller, manifest_, "SilentWithProgress", folders_.install, L""), 60000);
        EXPECT_EQ(Response(manifest_, second.exitCode), "installInProgress");
        EXPECT_FALSE(fs::exists(folders_.install)) << "the second installer changed nothing";
    }
    {
        SCOPED_TRACE("rebootRequiredToFinish");
        ASSERT_EQ(debugrun::RunAndCapture(WingetCommand(kInstaller, manifest_, "Silent", folders_.install, L""), 180000).exitCode, 0u);
        // Held as a loaded library is: it can be renamed, not replaced.
        const std::wstring held = folders_.install + L"\\func_helper.dll";
        platform::UniqueHandle holder(CreateFileW(held.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_DELETE,
                                                  nullptr, OPEN_EXISTING, 0, nullptr));
        ASSERT_TRUE(holder);
        debugrun::ProcessResult again =
            debugrun::RunAndCapture(WingetCommand(kInstaller, manifest_, "Silent", folders_.install, L""), 180000);
        EXPECT_EQ(Response(manifest_, again.exitCode), "rebootRequiredToFinish");
        EXPECT_TRUE(fs::exists(held)) << "the new file is in place";
    }
}

// A drive with too little room (the small tmpfs with_small_drive.sh maps): the silent
// install ends with the code the manifest calls diskFull.
TEST_F(WingetManifest, DiskFullIsWhatAFullDriveEndsWith) {
    const std::wstring drive = Env(L"INSTALL_TEST_SMALL_DRIVE");
    ASSERT_FALSE(drive.empty()) << "run through with_small_drive.sh";
    ULARGE_INTEGER available{};
    ASSERT_TRUE(GetDiskFreeSpaceExW((drive + L"\\").c_str(), &available, nullptr, nullptr));
    const ULONGLONG room = 1536 * 1024;
    ASSERT_GT(available.QuadPart, room);
    const std::wstring filler = drive + L"\\filler.bin";
    {
        std::ofstream out(fs::path(filler), std::ios::binary);
        const std::string block(1024 * 1024, 'f');
        for (ULONGLONG left = available.QuadPart - room; left > 0;) {
            const size_t piece = static_cast<size_t>(std::min<ULONGLONG>(left, block.size()));
            out.write(block.data(), static_cast<std::streamsize>(piece));
            left -= piece;
        }
        ASSERT_TRUE(out.good());
    }
    debugrun::ProcessResult full =
        debugrun::RunAndCapture(WingetCommand(kInstaller, manifest_, "Silent", drive + L"\\product", L""), 180000);
    fs::remove(filler);
    EXPECT_EQ(Response(manifest_, full.exitCode), "diskFull");
    EXPECT_FALSE(fs::exists(drive + L"\\product"));
}

}  // namespace
