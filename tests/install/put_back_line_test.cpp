// The installer's window after a kill cut an upgrade short, under Wine and Xvfb: the start-up
// puts the upgrade back before the window opens, and the first view says so in one line,
// which a screen reader hears as an alert. A start with nothing to put back shows no line.
// The views are kept as screenshots under test-output/window. Run by loopback_server.py,
// like the other install tests (the install report goes to its recorders).
#include <gtest/gtest.h>

#include <windows.h>

#include <filesystem>
#include <memory>
#include <string>

#include "error_box.h"
#include "install_test_support.h"
#include "installer_window.h"
#include "platform/exit_codes.h"
#include "screen_dpi.h"
#include "test_files.h"

namespace fs = std::filesystem;
using namespace installtest;
using windowtest::InstallerRun;

namespace {

const std::wstring kInstaller = testsupport::BesideTestProgram(L"install_test_setup.exe");
const std::wstring kUpgradeInstaller = testsupport::BesideTestProgram(L"upgrade_test_setup.exe");
const std::wstring kInstallText = L"快速安装";

class PutBackLine : public ProductTest {
protected:
    void SetUp() override {
        CoInitialize(nullptr);
        ProductTest::SetUp();
    }
    void TearDown() override {
        ProductTest::TearDown();
        CoUninitialize();
    }
};

bool Overlap(const RECT& a, const RECT& b) {
    return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
}

// The line lies whole inside the window's client area and covers no other control shown.
void ExpectClearOfTheRest(InstallerRun& installer, const RECT& line) {
    RECT client{};
    ASSERT_TRUE(GetClientRect(installer.Window(), &client));
    MapWindowPoints(installer.Window(), nullptr, reinterpret_cast<POINT*>(&client), 2);
    EXPECT_TRUE(line.left >= client.left && line.top >= client.top && line.right <= client.right &&
                line.bottom <= client.bottom)
        << "the line at " << line.left << "," << line.top << "-" << line.right << "," << line.bottom;
    int seen = 0;
    for (long role : {ROLE_SYSTEM_PUSHBUTTON, ROLE_SYSTEM_CHECKBUTTON, ROLE_SYSTEM_STATICTEXT, ROLE_SYSTEM_TEXT}) {
        for (const windowtest::AccessibleNode& node : installer.ReadAll(role)) {
            if (!node.Shown()) continue;
            ++seen;
            EXPECT_FALSE(Overlap(node.location, line)) << Narrow(node.name) << " is covered by the line";
        }
    }
    EXPECT_GT(seen, 3) << "no controls read";
}

}  // namespace

// After an upgrade killed once its registry is written, the windowed installer that starts
// next finds version A back in place and its first view shows the line, at 100 % and at
// 200 %, clear of every other control; a start with nothing to put back shows none.
TEST_F(PutBackLine, TellsTheFirstViewThatAKilledUpgradeWasPutBack) {
    InstallRun run(L"put-back");
    const std::wstring& folder = run.folders.install;
    auto a = run.Install(kInstaller);
    ASSERT_EQ(a.exitCode, static_cast<DWORD>(platform::kExitOk));

    struct Case {
        const char* what;
        bool killFirst;
        DWORD dpi;
        const wchar_t* screenshot;
    };
    const Case cases[] = {
        {"after a killed upgrade", true, 96, L"put-back-line"},
        {"after a killed upgrade, at 200 %", true, 192, L"put-back-line-200"},
        {"with nothing to put back", false, 96, L"put-back-none"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ScopedEnvironment env;
        run.SetEnvironment(env, run.folders.temp);
        if (c.killFirst) {
            auto killed = debugrun::RunAndCapture(run.Command(kUpgradeInstaller, L"/Unattended"), 180000,
                                                  L"ORVSE_OnInstall_8");
            ASSERT_TRUE(killed.killed) << "the line never came";
            ASSERT_TRUE(fs::exists(folder + L".backup")) << "the journal is left for the next run";
        }
        testsupport::ScopedScreenDpi dpi(c.dpi);
        InstallerRun installer(L"\"" + kInstaller + L"\" -path=" + folder + L" " + run.listener.Argument());
        ASSERT_NE(installer.WaitForWindow(60000), nullptr) << "the installer shows its window";
        ASSERT_TRUE(installer.WaitFor(ROLE_SYSTEM_PUSHBUTTON, kInstallText));
        // The window opens only once the upgrade is put back.
        EXPECT_FALSE(fs::exists(folder + L".backup")) << "the backup folder is left";
        EXPECT_EQ(RegString(HKEY_LOCAL_MACHINE, kUninstallKey, L"DisplayVersion"), std::wstring(L"1.0.0.48"));

        if (c.killFirst) {
            auto line = installer.Read(ROLE_SYSTEM_ALERT, kPutBackLine);
            ASSERT_TRUE(line) << "the first view does not say the upgrade was put back";
            EXPECT_TRUE(line->Shown());
            ExpectClearOfTheRest(installer, line->location);
        } else {
            for (const windowtest::TreeRow& row : installer.ShownTree())
                EXPECT_NE(row.name, kPutBackLine) << "a line with nothing put back";
            EXPECT_TRUE(installer.ReadAll(ROLE_SYSTEM_ALERT).empty()) << "an alert on a normal start";
        }
        EXPECT_FALSE(installer.Screenshot(c.screenshot).empty());
    }
}
