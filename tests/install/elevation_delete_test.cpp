// The elevated uninstall in an install folder that a program without administrator rights
// has changed since the install: after a real silent install, the product's shell folder, or
// the install folder itself, is moved away and a link (a junction, on Windows; a host link
// under Wine) put at its name, naming an "outside" folder that holds files of the same names.
// The uninstall must delete nothing there: deletions, moves and deletions at the restart
// whose way passes the link are refused, and the link is removed as a link or left alone.
// Run by loopback_server.py, like the other uninstall tests.
#include <gtest/gtest.h>

#include <windows.h>

#include <filesystem>
#include <map>
#include <string>

#include "install_test_support.h"
#include "platform/exit_codes.h"
#include "error_box.h"
#include "process_wait.h"
#include "test_files.h"

namespace fs = std::filesystem;
using namespace installtest;

namespace {

const std::wstring kInstaller = testsupport::BesideTestProgram(L"install_test_setup.exe");

// Removes a planted link when the test ends, however it ends, before its folders go.
class PlantedLink {
public:
    explicit PlantedLink(std::wstring link) : link_(std::move(link)) {}
    ~PlantedLink() { testsupport::RemovePlantedLink(link_); }
    PlantedLink(const PlantedLink&) = delete;
    PlantedLink& operator=(const PlantedLink&) = delete;

private:
    std::wstring link_;
};

struct JunctionCase {
    const wchar_t* name;
    const wchar_t* at;  // the folder swapped for a link, relative to the install folder ("" for itself)
};

using JunctionBeforeUninstall = ProductTest;

TEST_F(JunctionBeforeUninstall, AtTheShellFolderOrTheInstallFolderDeletesNothingOutside) {
    for (const JunctionCase& c : {JunctionCase{L"junction-shell", L"shell"}, JunctionCase{L"junction-folder", L""}}) {
        SCOPED_TRACE(Narrow(c.name));
        InstallRun run(c.name);
        auto installed = run.Install(kInstaller);
        ASSERT_EQ(installed.exitCode, static_cast<DWORD>(platform::kExitOk));
        const std::wstring& install = run.folders.install;
        const bool wholeFolder = std::wstring(c.at).empty();
        const std::wstring swappedFolder = wholeFolder ? install : install + L"\\" + c.at;
        ASSERT_TRUE(fs::is_directory(swappedFolder));

        // The uninstaller run from a copy, as its private copy runs: the install folder's own
        // program would be found through the link.
        const std::wstring copy = run.folders.root + L"\\copy";
        fs::create_directories(copy);
        for (const wchar_t* file : {L"Uninstall.exe", L"Uninst.dar0", L"Uninst.dar1"})
            fs::copy_file(install + L"\\" + file, copy + L"\\" + file);

        // Outside: a copy of what the link stands in for, every payload name in it.
        const std::wstring outside = run.folders.root + L"\\outside";
        fs::copy(swappedFolder, outside, fs::copy_options::recursive);
        // An empty folder of a name the uninstall removes when empty ("log", which the
        // product's programs make in the install folder).
        const std::wstring emptyOutside = outside + L"\\log";
        if (wholeFolder) fs::create_directories(emptyOutside);
        const std::map<std::wstring, std::string> outsideBefore = ReadTree(outside);
        ASSERT_FALSE(outsideBefore.empty());

        // The attacker's step: the folder moved away, the link put at its name.
        ASSERT_TRUE(MoveFileW(swappedFolder.c_str(), (run.folders.root + L"\\moved-away").c_str()));
        if (!testsupport::PlantLink(swappedFolder, outside, true)) GTEST_SKIP() << "no folder links can be planted here";
        PlantedLink planted(swappedFolder);

        ScopedEnvironment env;
        run.SetEnvironment(env, run.folders.temp);
        auto result = debugrun::RunAndCapture(
            L"\"" + copy + L"\\Uninstall.exe\" /Folder \"" + install + L"\" /Silent", 120000);
        EXPECT_TRUE(snapshot::WaitForProcessesNamed(L"Uninstall.exe", 120000));
        EXPECT_EQ(result.exitCode, static_cast<DWORD>(platform::kExitOk));
        const std::string log = TodaysLog(run.folders.temp);

        // Every outside file is still there, with its bytes (the statistics library's journal
        // beside it may have grown: the uninstall loads the library it finds).
        const std::map<std::wstring, std::string> outsideAfter = ReadTree(outside);
        for (const auto& [name, bytes] : outsideBefore) {
            auto found = outsideAfter.find(name);
            EXPECT_NE(found, outsideAfter.end()) << "deleted through the link: " << Narrow(name) << "\n" << log;
            if (found != outsideAfter.end() && name.find(L"rnstat.journal") == std::wstring::npos) {
                EXPECT_EQ(found->second, bytes) << Narrow(name);
            }
        }
        if (wholeFolder) {
            EXPECT_TRUE(fs::is_directory(emptyOutside)) << "an empty folder removed through the link";
        }
        // The link went as a link (Windows) or stayed one (Wine cannot remove a host link).
        EXPECT_TRUE(GetFileAttributesW(swappedFolder.c_str()) == INVALID_FILE_ATTRIBUTES ||
                    testsupport::IsReparsePoint(swappedFolder));
        // Nothing was marked for the restart through the link, and none of it was moved out.
        for (const auto& entry : outsideBefore) {
            EXPECT_FALSE(testsupport::DeletedAtRestart(swappedFolder + L"\\" + entry.first)) << Narrow(entry.first);
        }
        if (wholeFolder) {
            EXPECT_TRUE(Contains(log, "not deleted: it could be neither deleted nor marked")) << log;
        } else {
            // The product's own files outside the swapped folder went.
            EXPECT_FALSE(fs::exists(install + L"\\Uninstall.exe")) << log;
            EXPECT_FALSE(fs::exists(install + L"\\" + kMainExe)) << log;
        }
    }
}

}  // namespace
