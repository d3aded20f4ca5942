// Which rnstat.dll a program loads from its own folder. A signed program loads only a library
// signed by its own certificate, with a digest that matches; an unsigned one only from a local
// folder outside the user's Downloads, Desktop and temporary folders that only SYSTEM,
// Administrators and TrustedInstaller may change. Each case runs the probe program (unsigned in
// probe/, signed with the test certificate in signed/) from a folder of its own, and reads the
// reason the module logs from stats::IsTrustedLibrary.
#include <gtest/gtest.h>

#include <windows.h>
#include <knownfolders.h>
#include <shlobj.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "platform/known_folders.h"
#include "platform/long_paths.h"
#include "process_runner.h"
#include "stats/library_folder.h"
#include "test_paths.h"

namespace fs = std::filesystem;

namespace {

const std::wstring kStatsDir = TEST_BINARY_DIR L"\\tests\\stats\\";
const std::wstring kUnsignedProbe = kStatsDir + L"probe\\stat_module_probe.exe";
const std::wstring kSignedProbe = kStatsDir + L"signed\\stat_module_probe.exe";
const std::wstring kOwnLibrary = kStatsDir + L"probe\\rnstat.dll";   // signed at build
const std::wstring kOtherLibrary = kStatsDir + L"other\\rnstat.dll";  // another certificate
const std::wstring kUnsignedLibrary = TEST_BINARY_DIR L"\\product\\rnstat\\unsigned-rnstat.dll";

std::wstring Unique(const std::wstring& what) {
    return what + L"-" + std::to_wstring(GetCurrentProcessId()) + L"-" + std::to_wstring(GetTickCount64());
}

// The probe and a library copied into base\name\.
class Placed {
public:
    Placed(const fs::path& base, const std::wstring& name, const std::wstring& probe, const std::wstring& library)
        : folder_(base / Unique(name)) {
        fs::create_directories(folder_);
        fs::copy_file(probe, folder_ / L"stat_module_probe.exe");
        fs::copy_file(library, folder_ / L"rnstat.dll");
    }
    ~Placed() {
        std::error_code ignored;
        fs::remove_all(folder_, ignored);
    }
    // Whether the probe loaded the library (Init true and the library's journal written).
    bool Loads() const {
        debugrun::ProcessResult run = debugrun::RunAndCapture(L"\"" + Exe() + L"\" 163 SOFTWARE\\ZUZevedStatTest - 25104");
        EXPECT_TRUE(run.started);
        bool journal = fs::exists(folder_ / L"rnstat.journal");
        EXPECT_EQ(run.exitCode == 1u, journal) << "exit " << run.exitCode;
        return journal;
    }
    // The reason the module logs when it does not load the library ("" when it would).
    std::string Reason() const {
        platform::UniqueHandle held;
        std::string reason;
        std::wstring folder = folder_.wstring() + L"\\";
        if (stats::IsTrustedLibrary(Exe(), folder, folder + L"rnstat.dll", held, reason)) return "";
        return reason.empty() ? "refused without a reason" : reason;
    }
    std::wstring Exe() const { return (folder_ / L"stat_module_probe.exe").wstring(); }
    fs::path Library() const { return folder_ / L"rnstat.dll"; }

private:
    fs::path folder_;
};

fs::path Downloads() { return platform::KnownFolderPath(FOLDERID_Downloads); }
fs::path Desktop() { return platform::KnownFolderPath(FOLDERID_Desktop); }
fs::path Temp() { return platform::TempFolder(); }
fs::path BuildFolder() { return kStatsDir + L"trust"; }

bool Contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

TEST(LibraryTrust, UnsignedProgramRefusesALibraryInADownloadsSubfolder) {
    ASSERT_FALSE(Downloads().empty());
    Placed placed(Downloads(), L"x", kUnsignedProbe, kOwnLibrary);
    EXPECT_TRUE(Contains(placed.Reason(), "the Downloads folder")) << placed.Reason();
    EXPECT_FALSE(placed.Loads());
}

TEST(LibraryTrust, UnsignedProgramRefusesALibraryInATempSubfolder) {
    // Where Explorer runs a program opened inside a zip file.
    Placed placed(Temp(), L"Temp1_setup.zip", kUnsignedProbe, kOwnLibrary);
    EXPECT_TRUE(Contains(placed.Reason(), "the temporary folder")) << placed.Reason();
    EXPECT_FALSE(placed.Loads());
}

TEST(LibraryTrust, UnsignedProgramRefusesALibraryOnTheDesktop) {
    ASSERT_FALSE(Desktop().empty());
    Placed placed(Desktop(), L"setup", kUnsignedProbe, kOwnLibrary);
    EXPECT_TRUE(Contains(placed.Reason(), "the Desktop")) << placed.Reason();
    EXPECT_FALSE(placed.Loads());
}

TEST(LibraryTrust, UnsignedProgramLoadsALibraryFromALocalFolderUsersCannotChange) {
    // Under Wine a folder's rights are derived from its Unix mode (nothing grants users
    // more); which folders Windows lets users change is judged by the descriptor tests.
    Placed placed(BuildFolder(), L"local", kUnsignedProbe, kUnsignedLibrary);
    EXPECT_EQ(placed.Reason(), "");
    EXPECT_TRUE(placed.Loads());
}

TEST(LibraryTrust, SignedProgramLoadsALibraryOfItsOwnSigner) {
    Placed placed(BuildFolder(), L"signed", kSignedProbe, kOwnLibrary);
    EXPECT_EQ(placed.Reason(), "");
    EXPECT_TRUE(placed.Loads());
}

TEST(LibraryTrust, SignedProgramLoadsALibraryOfItsOwnSignerEvenFromDownloads) {
    // The signature, not the folder, vouches for it.
    Placed placed(Downloads(), L"signed", kSignedProbe, kOwnLibrary);
    EXPECT_EQ(placed.Reason(), "");
    EXPECT_TRUE(placed.Loads());
}

TEST(LibraryTrust, SignedProgramRefusesALibrarySignedByAnotherCertificate) {
    // The other certificate has the same name; only its bytes differ.
    Placed placed(BuildFolder(), L"other", kSignedProbe, kOtherLibrary);
    EXPECT_TRUE(Contains(placed.Reason(), "another certificate")) << placed.Reason();
    EXPECT_FALSE(placed.Loads());
}

TEST(LibraryTrust, SignedProgramRefusesAnUnsignedLibraryEvenFromAProtectedFolder) {
    Placed placed(BuildFolder(), L"unsigned", kSignedProbe, kUnsignedLibrary);
    EXPECT_TRUE(Contains(placed.Reason(), "the library is not")) << placed.Reason();
    EXPECT_FALSE(placed.Loads());
}

TEST(LibraryTrust, SignedProgramRefusesALibraryChangedAfterSigning) {
    Placed placed(BuildFolder(), L"changed", kSignedProbe, kOwnLibrary);
    {
        std::fstream file(placed.Library(), std::ios::in | std::ios::out | std::ios::binary);
        file.seekg(0, std::ios::end);
        std::streamoff middle = static_cast<std::streamoff>(file.tellg()) / 2;  // in a section, not the signature
        file.seekg(middle);
        char byte = 0;
        file.read(&byte, 1);
        byte = static_cast<char>(byte ^ 0x5A);
        file.seekp(middle);
        file.write(&byte, 1);
    }
    EXPECT_TRUE(Contains(placed.Reason(), "signature does not match")) << placed.Reason();
    EXPECT_FALSE(placed.Loads());
}

}  // namespace
