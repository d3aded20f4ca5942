// The install folder across the elevation boundary, in real silent installs and uninstalls
// under Wine. Both programs run with administrator rights; what a program without them can
// change must not decide where they install or what they remove: a link in place of the
// install folder or of a folder the install made, a folder users may write or swap, and the
// folders the system and its users depend on, which the installer refuses and the
// uninstaller keeps, named plainly and by their short (8.3) names. Run by
// loopback_server.py, like the other install tests.
#include <gtest/gtest.h>

#include <windows.h>
#include <aclapi.h>
#include <knownfolders.h>
#include <shlobj.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "install_test_support.h"
#include "platform/exit_codes.h"
#include "platform/text.h"
#include "platform/unique_resource.h"
#include "error_box.h"
#include "test_files.h"
#include "uninstaller/uninstall_exit_codes.h"

namespace fs = std::filesystem;
using namespace installtest;

namespace {

const std::wstring kInstaller = testsupport::BesideTestProgram(L"install_test_setup.exe");
const std::wstring kRefusedBecause = L"ky install folder refused because ";
const std::wstring kMadeWithRights = L"ky folder made with the rights ";
// The rights asked for a folder the install makes outside Program Files, in SDDL.
const std::wstring kProgramFilesRights = L"D:P(A;OICI;FA;;;SY)(A;OICI;FA;;;BA)(A;OICI;0x1200a9;;;BU)";

using testsupport::HostPath;
using testsupport::RunOnHost;

std::wstring Quoted(const std::string& hostPath) { return L"\"" + platform::Utf8ToWide(hostPath) + L"\""; }

bool PlantLink(const std::wstring& link, const std::wstring& target) { return testsupport::PlantLink(link, target, true); }
bool RemoveLink(const std::wstring& link) { return testsupport::RemovePlantedLink(link); }

// The rights the folder's descriptor grants Everyone, as the system reads them back.
ACCESS_MASK EveryonesRights(const std::wstring& folder) {
    PACL dacl = nullptr;
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    if (GetNamedSecurityInfoW(folder.c_str(), SE_FILE_OBJECT, DACL_SECURITY_INFORMATION, nullptr, nullptr, &dacl,
                              nullptr, &descriptor) != ERROR_SUCCESS)
        return 0;
    platform::UniqueLocal owner(descriptor);
    ACCESS_MASK rights = 0;
    for (DWORD i = 0; dacl && i < dacl->AceCount; ++i) {
        void* ace = nullptr;
        if (!GetAce(dacl, i, &ace) || static_cast<ACE_HEADER*>(ace)->AceType != ACCESS_ALLOWED_ACE_TYPE) continue;
        auto* allowed = static_cast<ACCESS_ALLOWED_ACE*>(ace);
        if (IsWellKnownSid(&allowed->SidStart, WinWorldSid)) rights |= allowed->Mask;
    }
    return rights;
}

// Opens folder to everyone, as a folder on a second drive or one a user made often is. Wine
// keeps no descriptor of its own and derives it from the Unix mode: the host changes that.
bool OpenToEveryone(const std::wstring& folder) {
    return RunOnHost(L"chmod", L"0777 " + Quoted(HostPath(folder)),
                     [&] { return (EveryonesRights(folder) & FILE_ADD_FILE) != 0; });
}

bool HasLineStarting(const debugrun::ProcessResult& result, const std::wstring& start) {
    return std::any_of(result.debugLines.begin(), result.debugLines.end(),
                       [&](const std::wstring& line) { return line.rfind(start, 0) == 0; });
}

std::string DebugText(const debugrun::ProcessResult& result) {
    std::string text;
    for (const std::wstring& line : result.debugLines) text += Narrow(line);
    return text;
}

// Nothing of the product was installed: no install event ran past the folder check.
void ExpectNothingInstalled(const debugrun::ProcessResult& result) {
    EXPECT_EQ(result.exitCode, static_cast<DWORD>(platform::kExitInstallFailed)) << DebugText(result);
    EXPECT_FALSE(RegString(HKEY_LOCAL_MACHINE, kProductKey, L"AppPath"));
    EXPECT_FALSE(RegString(HKEY_LOCAL_MACHINE, kUninstallKey, L"InstallLocation"));
}

// The uninstaller's reason for a kept folder, as its log writes it.
const std::string kKeptReason = u8"它是系统或用户的文件夹";

size_t Occurrences(const std::string& text, const std::string& part) {
    size_t count = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size())) ++count;
    return count;
}

// Quoted only when it holds a space: a quote after "C:\" would be taken as part of the path.
std::wstring PathArgument(const std::wstring& folder) {
    const std::wstring path = L"-path=" + folder;
    return (folder.find(L' ') == std::wstring::npos ? path : L"\"" + path + L"\"") + L" /Unattended";
}

using ElevatedInstallFolder = ProductTest;
using KeptFolders = ProductTest;

// A link in place of the install folder, an install folder users may write, and a folder above
// it that users may change (they could rename it away and put their own in its place) are
// refused before anything is made or unpacked: exit code 5, the reason in a debug line.
TEST_F(ElevatedInstallFolder, ALinkOrAFolderUsersMayChangeIsRefusedBeforeAnythingChanges) {
    InstallRun run(L"elev-refused");
    const std::wstring& root = run.folders.root;
    const std::wstring elsewhere = root + L"\\elsewhere";
    fs::create_directories(elsewhere);
    { std::ofstream(fs::path(elsewhere + L"\\keep.txt")) << "the user's"; }

    struct Case {
        const char* what;
        std::wstring folder;
        std::function<bool()> prepare;
        std::wstring reason;  // how the refusal line goes on
    };
    const std::wstring link = root + L"\\link";
    const std::wstring open = root + L"\\open";
    const std::wstring above = root + L"\\above";
    const Case cases[] = {
        {"the install folder is a link", link, [&] { return PlantLink(link, elsewhere); },
         L"it is a link to another folder"},
        {"a folder made beforehand that everyone may write", open,
         [&] { return fs::create_directories(open) && OpenToEveryone(open); }, L"users may change it: S-1-1-0 holds"},
        {"a folder above it that everyone may change", above + L"\\product",
         [&] { return fs::create_directories(above) && OpenToEveryone(above); },
         L"users may change the folder above it, " + above + L": S-1-1-0 holds"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(c.prepare());
        auto result = run.Install(kInstaller, PathArgument(c.folder));
        ASSERT_TRUE(result.started);
        ExpectNothingInstalled(result);
        EXPECT_TRUE(HasLineStarting(result, kRefusedBecause + c.reason)) << DebugText(result);
        EXPECT_FALSE(fs::exists(c.folder + L"\\Uninstall.exe"));
    }
    EXPECT_FALSE(fs::exists(above + L"\\product")) << "a refused folder is not made";
    EXPECT_EQ(ReadTree(elsewhere).size(), 1u) << "something was written behind the link";
    EXPECT_TRUE(RemoveLink(link));
}

// A folder the install made, swapped for a link before anything is unpacked into it (a user
// who may rename folders where it was made): refused, nothing unpacked behind the link, and
// the folder behind it is not removed through it when the install takes back what it made.
TEST_F(ElevatedInstallFolder, AFolderItMadeSwappedForALinkIsRefusedAndNotFollowed) {
    InstallRun run(L"elev-swapped");
    const std::wstring& root = run.folders.root;
    const std::wstring made = root + L"\\made";
    const std::wstring folder = made + L"\\product";
    const std::wstring elsewhere = root + L"\\elsewhere";
    fs::create_directories(elsewhere + L"\\product");
    bool swapped = false;
    ScopedEnvironment env;
    run.SetEnvironment(env, run.folders.temp);
    // Stopped at the line that says the first level was made: it goes, a link takes its place.
    bool stepped = false;
    auto result = debugrun::RunWithStepAt(
        run.Command(kInstaller, PathArgument(folder)), kMadeWithRights + kProgramFilesRights + L": " + made,
        [&](const std::wstring&) {
            stepped = true;
            swapped = MoveFileW(made.c_str(), (root + L"\\made-away").c_str()) && PlantLink(made, elsewhere);
        },
        180000);
    ASSERT_TRUE(stepped) << DebugText(result);
    ASSERT_TRUE(swapped);
    ExpectNothingInstalled(result);
    EXPECT_TRUE(HasLineStarting(result, kRefusedBecause + L"a folder made for it became a link: " + made))
        << DebugText(result);
    EXPECT_TRUE(fs::is_directory(elsewhere + L"\\product")) << "removed through the link";
    EXPECT_TRUE(fs::is_empty(elsewhere + L"\\product")) << "unpacked through the link";
    EXPECT_TRUE(RemoveLink(made));
}

// Folders the install makes outside Program Files are asked for Program Files' rights, each
// level; below Program Files they inherit its own. Wine keeps no descriptor (it derives one
// from the Unix mode, which it sets from what was asked): the debug line shows what was asked
// for, and what Wine reads back shows that Everyone lost the read access a plain folder gives.
TEST_F(ElevatedInstallFolder, FoldersItMakesGetProgramFilesRights) {
    InstallRun run(L"elev-rights");
    const std::wstring& root = run.folders.root;
    const std::wstring plain = root + L"\\plain";
    fs::create_directories(plain);
    ASSERT_NE(EveryonesRights(plain), 0u) << "a plain folder is read by everyone here";

    const std::wstring made = root + L"\\rights";
    const std::wstring folder = made + L"\\product";
    auto result = run.Install(kInstaller, PathArgument(folder));
    ASSERT_EQ(result.exitCode, static_cast<DWORD>(platform::kExitOk)) << DebugText(result);
    for (const std::wstring& level : {made, folder}) {
        EXPECT_TRUE(debugrun::HasLine(result, kMadeWithRights + kProgramFilesRights + L": " + level)) << DebugText(result);
        EXPECT_EQ(EveryonesRights(level), 0u) << Narrow(level);
    }
    EXPECT_EQ(RegString(HKEY_LOCAL_MACHINE, kProductKey, L"AppPath"), folder);

    // Below Program Files the folder inherits what Program Files gives.
    wchar_t programFiles[MAX_PATH] = {};
    ASSERT_EQ(SHGetFolderPathW(nullptr, CSIDL_PROGRAM_FILES, nullptr, SHGFP_TYPE_CURRENT, programFiles), S_OK);
    const std::wstring inside = std::wstring(programFiles) + L"\\ZUZeved-elevation-test";
    fs::remove_all(inside);
    auto below = run.Install(kInstaller, PathArgument(inside));
    EXPECT_EQ(below.exitCode, static_cast<DWORD>(platform::kExitOk)) << DebugText(below);
    EXPECT_FALSE(HasLineStarting(below, kMadeWithRights)) << DebugText(below);
    EXPECT_TRUE(fs::exists(inside + L"\\Uninstall.exe"));
    RemoveProductTraces();
    std::error_code ignored;
    fs::remove_all(inside, ignored);
}

// Another user's profile as the machine's profile list names it, registered for the test;
// recorded by its short (8.3) name when asked, as a profile list may hold it.
class OtherProfile {
public:
    enum class Recorded { kLongName, kShortName };
    OtherProfile(const wchar_t* sid, std::wstring profileFolder, Recorded recorded)
        : folder(std::move(profileFolder)),
          key_(std::wstring(L"SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion\\ProfileList\\") + sid) {
        fs::create_directories(folder);
        wchar_t shortForm[MAX_PATH] = {};
        DWORD length = GetShortPathNameW(folder.c_str(), shortForm, MAX_PATH);
        recordedAs = recorded == Recorded::kShortName && length > 0 && length < MAX_PATH ? shortForm : folder;
        HKEY key = nullptr;
        if (RegCreateKeyExW(HKEY_LOCAL_MACHINE, key_.c_str(), 0, nullptr, 0, KEY_SET_VALUE, nullptr, &key, nullptr) ==
            ERROR_SUCCESS) {
            RegSetValueExW(key, L"ProfileImagePath", 0, REG_EXPAND_SZ,
                           reinterpret_cast<const BYTE*>(recordedAs.c_str()),
                           static_cast<DWORD>((recordedAs.size() + 1) * sizeof(wchar_t)));
            RegCloseKey(key);
        }
    }
    ~OtherProfile() {
        RegDeleteKeyW(HKEY_LOCAL_MACHINE, key_.c_str());
        std::error_code ignored;
        fs::remove_all(folder, ignored);
    }
    const std::wstring folder;
    std::wstring recordedAs;

private:
    const std::wstring key_;
};

std::wstring ShellFolder(int csidl) {
    wchar_t path[MAX_PATH] = {};
    return SUCCEEDED(SHGetFolderPathW(nullptr, csidl, nullptr, SHGFP_TYPE_CURRENT, path)) ? path : L"";
}

std::wstring ShortForm(const std::wstring& path) {
    wchar_t buffer[MAX_PATH] = {};
    DWORD length = GetShortPathNameW(path.c_str(), buffer, MAX_PATH);
    return length > 0 && length < MAX_PATH ? std::wstring(buffer, length) : L"";
}

// Every folder no install may own, plainly and by its short (8.3) name: the installer
// refuses each before anything changes (exit code 5), and the product's uninstaller, finding
// it recorded as the install folder, removes nothing (exit code 8). Folders inside the Windows
// folder, and folders that hold a kept one, count too.
TEST_F(KeptFolders, TheInstallerRefusesEachAndTheUninstallerKeepsEach) {
    OtherProfile other(L"S-1-5-21-7-7-7-1999", L"C:\\users\\elevation-other-user", OtherProfile::Recorded::kLongName);
    OtherProfile recordedShort(L"S-1-5-21-7-7-7-1998", L"C:\\users\\elevation-user-recorded-by-short-name",
                               OtherProfile::Recorded::kShortName);
    ASSERT_NE(recordedShort.recordedAs.find(L'~'), std::wstring::npos) << Narrow(recordedShort.recordedAs);
    struct Entry {
        const char* what;
        std::wstring folder;
    };
    std::vector<Entry> entries = {
        {"the drive's root", L"C:\\"},
        {"the Windows folder", ShellFolder(CSIDL_WINDOWS)},
        {"the system folder", ShellFolder(CSIDL_SYSTEM)},
        {"a folder inside the Windows folder", ShellFolder(CSIDL_SYSTEM) + L"\\drivers"},
        {"Program Files", ShellFolder(CSIDL_PROGRAM_FILES)},
        {"Program Files (x86)", ShellFolder(CSIDL_PROGRAM_FILESX86)},
        {"Common Files", ShellFolder(CSIDL_PROGRAM_FILES_COMMON)},
        {"Common Files (x86)", ShellFolder(CSIDL_PROGRAM_FILES_COMMONX86)},
        {"ProgramData", ShellFolder(CSIDL_COMMON_APPDATA)},
        {"the folder of all profiles", L"C:\\users"},
        {"this user's profile", ShellFolder(CSIDL_PROFILE)},
        {"another user's profile", other.folder},
        {"a profile the machine's list names by its short name", recordedShort.folder},
        {"application data", ShellFolder(CSIDL_APPDATA)},
        {"local application data", ShellFolder(CSIDL_LOCAL_APPDATA)},
        {"the desktop", ShellFolder(CSIDL_DESKTOPDIRECTORY)},
        {"the shared desktop", ShellFolder(CSIDL_COMMON_DESKTOPDIRECTORY)},
        {"documents", ShellFolder(CSIDL_PERSONAL)},
        {"shared documents", ShellFolder(CSIDL_COMMON_DOCUMENTS)},
        {"pictures", ShellFolder(CSIDL_MYPICTURES)},
        {"music", ShellFolder(CSIDL_MYMUSIC)},
        {"videos", ShellFolder(CSIDL_MYVIDEO)},
        {"the start menu's programs", ShellFolder(CSIDL_PROGRAMS)},
        {"the shared start menu's programs", ShellFolder(CSIDL_COMMON_PROGRAMS)},
        {"the start menu", ShellFolder(CSIDL_STARTMENU)},
        {"the shared start menu", ShellFolder(CSIDL_COMMON_STARTMENU)},
        {"start-up", ShellFolder(CSIDL_STARTUP)},
        {"shared start-up", ShellFolder(CSIDL_COMMON_STARTUP)},
    };
    PWSTR downloads = nullptr;
    ASSERT_EQ(SHGetKnownFolderPath(FOLDERID_Downloads, 0, nullptr, &downloads), S_OK);
    entries.push_back({"downloads", downloads});
    CoTaskMemFree(downloads);
    // Each by its short name too, where it has one (names of 8.3 form are their own).
    std::vector<Entry> all;
    for (const Entry& entry : entries) {
        ASSERT_FALSE(entry.folder.empty()) << entry.what;
        ASSERT_TRUE(fs::is_directory(entry.folder)) << entry.what << ": " << Narrow(entry.folder);
        all.push_back(entry);
        std::wstring shortForm = ShortForm(entry.folder);
        ASSERT_FALSE(shortForm.empty()) << entry.what;
        if (shortForm != entry.folder) all.push_back({entry.what, shortForm});
    }

    // The installer: each refused before any install event runs.
    InstallRun installRun(L"kept-install");
    for (const Entry& entry : all) {
        SCOPED_TRACE(std::string(entry.what) + ": " + Narrow(entry.folder));
        auto result = installRun.Install(kInstaller, PathArgument(entry.folder));
        ExpectNothingInstalled(result);
        EXPECT_TRUE(HasLineStarting(result, kRefusedBecause + L"it is a folder of the system or its users"))
            << DebugText(result);
        EXPECT_FALSE(fs::exists(entry.folder + L"\\Uninstall.exe"));
    }

    // The uninstaller: an install whose recorded folder is changed to each.
    InstallRun run(L"kept-uninstall");
    auto installed = run.Install(kInstaller, L"/Unattended");
    ASSERT_EQ(installed.exitCode, static_cast<DWORD>(platform::kExitOk)) << DebugText(installed);
    const std::wstring& folder = run.folders.install;
    const size_t files = ReadTree(folder).size();
    const std::wstring copy = run.folders.root + L"\\copy";
    fs::create_directories(copy);
    for (const wchar_t* file : {L"Uninstall.exe", L"Uninst.dar0", L"Uninst.dar1"})
        fs::copy_file(folder + L"\\" + file, copy + L"\\" + file);
    ScopedEnvironment env;
    run.SetEnvironment(env, run.folders.temp);
    for (const Entry& entry : all) {
        SCOPED_TRACE(std::string(entry.what) + ": " + Narrow(entry.folder));
        HKEY key = nullptr;
        ASSERT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, kUninstallKey, 0, KEY_SET_VALUE, &key), ERROR_SUCCESS);
        RegSetValueExW(key, L"InstallLocation", 0, REG_SZ, reinterpret_cast<const BYTE*>(entry.folder.c_str()),
                       static_cast<DWORD>((entry.folder.size() + 1) * sizeof(wchar_t)));
        RegCloseKey(key);
        // The private copy's form, run directly, to see its exit code; the log says which rule
        // refused (any folder but its own would be refused as not this uninstaller's).
        const size_t keptBefore = Occurrences(TodaysLog(run.folders.temp), kKeptReason);
        auto result =
            debugrun::RunAndCapture(L"\"" + copy + L"\\Uninstall.exe\" /Folder \"" + folder + L"\" /Silent", 60000);
        EXPECT_EQ(result.exitCode, static_cast<DWORD>(uninstall::kExitInstallFolderRefused)) << DebugText(result);
        EXPECT_EQ(Occurrences(TodaysLog(run.folders.temp), kKeptReason), keptBefore + 1) << "not refused as kept";
        EXPECT_EQ(ReadTree(folder).size(), files) << "files were removed";
        EXPECT_TRUE(fs::is_directory(entry.folder));
    }
}

}  // namespace
