// The installer where things go wrong, silent, under Wine: command lines that name no usable
// folder, an install folder, a temporary folder and profile folders named outside the ANSI
// code page, an install folder past MAX_PATH, files in the way on another drive, a drive
// that fills up, and installs killed at exact points and installed over. Each ends with a clear result and
// leaves nothing outside the folder it belongs to. Run by loopback_server.py, like the other
// install tests (the install report goes to its recorders).
#include <gtest/gtest.h>

#include <windows.h>
#include <shlobj.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "error_box.h"
#include "install_test_paths.h"
#include "install_test_support.h"
#include "platform/com_support.h"
#include "platform/exit_codes.h"
#include "platform/long_paths.h"
#include "platform/unique_resource.h"
#include "prefix_snapshot.h"
#include "process_wait.h"
#include "test_files.h"
#include "wait_until.h"

namespace fs = std::filesystem;
using namespace installtest;

namespace {

const std::wstring kInstaller = testsupport::BesideTestProgram(L"install_test_setup.exe");
const std::wstring kRefusedLine = L"ky install folder refused: ";
const wchar_t kInvalidPathBox[] = L"安装路径非法，请重新修改！";

size_t Occurrences(const std::string& text, const std::string& part) {
    size_t count = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size())) ++count;
    return count;
}

// The log writes paths and message texts in the ANSI code page.
std::string Ansi(const std::wstring& text) {
    int bytes = WideCharToMultiByte(CP_ACP, 0, text.c_str(), static_cast<int>(text.size()), nullptr, 0, nullptr, nullptr);
    std::string out(static_cast<size_t>(bytes), '\0');
    WideCharToMultiByte(CP_ACP, 0, text.c_str(), static_cast<int>(text.size()), out.data(), bytes, nullptr, nullptr);
    return out;
}

bool HasLineStarting(const debugrun::ProcessResult& result, const std::wstring& start) {
    return std::any_of(result.debugLines.begin(), result.debugLines.end(),
                       [&](const std::wstring& line) { return line.rfind(start, 0) == 0; });
}

std::string Joined(const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& line : lines) text += line + "\n";
    return text;
}

bool ServiceInstalled() {
    platform::UniqueServiceHandle manager(OpenSCManagerW(nullptr, nullptr, SC_MANAGER_CONNECT));
    if (!manager) return false;
    platform::UniqueServiceHandle service(OpenServiceW(manager.get(), kServiceName, SERVICE_QUERY_CONFIG));
    return static_cast<bool>(service);
}

std::wstring ServiceProgram() {
    platform::UniqueServiceHandle manager(OpenSCManagerW(nullptr, nullptr, SC_MANAGER_CONNECT));
    if (!manager) return L"";
    platform::UniqueServiceHandle service(OpenServiceW(manager.get(), kServiceName, SERVICE_QUERY_CONFIG));
    if (!service) return L"";
    DWORD needed = 0;
    QueryServiceConfigW(service.get(), nullptr, 0, &needed);
    std::vector<BYTE> buffer(needed);
    auto* config = reinterpret_cast<QUERY_SERVICE_CONFIGW*>(buffer.data());
    if (!needed || !QueryServiceConfigW(service.get(), config, needed, &needed)) return L"";
    return config->lpBinaryPathName;
}

bool SamePath(const std::wstring& a, const std::wstring& b) { return _wcsicmp(a.c_str(), b.c_str()) == 0; }

// A link's target as its item list names it. Wine's link object gives its path back from
// the link's ANSI copy of it (so a character outside the code page reads back as "?"); the
// item list keeps every name whole, and it is what Windows follows first.
std::wstring LinkTargetByItemList(const std::wstring& link) {
    platform::ScopedCoInitialize com;
    platform::ComRef<IShellLinkW> shellLink;
    platform::ComRef<IPersistFile> file;
    if (FAILED(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkW, shellLink.put())) ||
        FAILED(shellLink->QueryInterface(IID_IPersistFile, file.put())) || FAILED(file->Load(link.c_str(), STGM_READ)))
        return L"";
    PIDLIST_ABSOLUTE items = nullptr;
    if (FAILED(shellLink->GetIDList(&items)) || !items) return L"";
    std::wstring path(32768, L'\0');
    bool named = SHGetPathFromIDListEx(items, path.data(), static_cast<DWORD>(path.size()), GPFIDL_DEFAULT);
    CoTaskMemFree(items);
    if (!named) return L"";
    path.resize(wcslen(path.c_str()));
    return path;
}

// The staged payload as an install folder holds it (the certificate is imported, then deleted).
void ExpectPayloadIn(const std::wstring& folder) {
    auto payload = ReadTree(INSTALL_TEST_PAYLOAD_DIR);
    payload.erase(L"http.cer");
    auto installed = ReadTree(folder);
    ASSERT_FALSE(payload.empty());
    for (const auto& [name, bytes] : payload) {
        auto it = installed.find(name);
        ASSERT_NE(it, installed.end()) << Narrow(name) << " missing in " << Narrow(folder);
        EXPECT_TRUE(it->second == bytes) << Narrow(name) << " differs from the payload";
    }
}

// The shell extensions are registered by regsvr32, which the install does not wait for.
bool WaitForShellExtensions() {
    return testsupport::WaitUntil([] {
        for (const wchar_t* key : {kMainShellExtensionClass, kShellFolderExtensionClass})
            if (!RegString(HKEY_CLASSES_ROOT, (std::wstring(key) + L"\\InprocServer32").c_str(), nullptr)) return false;
        return true;
    }, 10000, 50);
}

// A file of the install folder held open as a loaded library is (it may be renamed, not
// overwritten); its bytes are a marker, so the moved copy can be told from the new one.
class HeldFile {
public:
    HeldFile(const std::wstring& path, const std::string& marker, DWORD sharing) {
        fs::create_directories(fs::path(path).parent_path());
        { std::ofstream(fs::path(path), std::ios::binary | std::ios::trunc) << marker; }
        handle_.reset(CreateFileW(path.c_str(), GENERIC_READ, sharing, nullptr, OPEN_EXISTING, 0, nullptr));
    }
    bool held() const { return static_cast<bool>(handle_); }
    void Release() { handle_.reset(); }

private:
    platform::UniqueHandle handle_;
};

// The files of folder (not below it) whose bytes are marker.
std::vector<std::wstring> FilesHolding(const std::wstring& folder, const std::string& marker) {
    std::vector<std::wstring> found;
    std::error_code error;
    for (const auto& entry : fs::directory_iterator(folder, error))
        if (entry.is_regular_file() && testsupport::ReadWholeFile(entry.path().wstring()) == marker)
            found.push_back(entry.path().wstring());
    return found;
}

// Values of the user's shell folders (HKCU "User Shell Folders"), set for one test and put
// back when it ends. They are what programs get for the desktop and the application-data
// folders; Wine takes the profile folder and the user name from its own account, not from
// the environment.
class ScopedShellFolders {
public:
    ScopedShellFolders() {
        RegOpenKeyExW(HKEY_CURRENT_USER, kKey, 0, KEY_QUERY_VALUE | KEY_SET_VALUE, &key_);
    }
    ~ScopedShellFolders() {
        for (auto it = saved_.rbegin(); it != saved_.rend(); ++it)
            RegSetValueExW(key_, it->first.c_str(), 0, it->second.first,
                           reinterpret_cast<const BYTE*>(it->second.second.data()),
                           static_cast<DWORD>(it->second.second.size()));
        if (key_) RegCloseKey(key_);
    }
    ScopedShellFolders(const ScopedShellFolders&) = delete;
    ScopedShellFolders& operator=(const ScopedShellFolders&) = delete;
    bool Set(const std::wstring& name, const std::wstring& folder) {
        DWORD type = 0, bytes = 0;
        if (!key_ || RegQueryValueExW(key_, name.c_str(), nullptr, &type, nullptr, &bytes) != ERROR_SUCCESS) return false;
        std::string old(bytes, '\0');
        RegQueryValueExW(key_, name.c_str(), nullptr, &type, reinterpret_cast<BYTE*>(old.data()), &bytes);
        saved_.emplace_back(name, std::make_pair(type, old));
        return RegSetValueExW(key_, name.c_str(), 0, REG_EXPAND_SZ, reinterpret_cast<const BYTE*>(folder.c_str()),
                              static_cast<DWORD>((folder.size() + 1) * sizeof(wchar_t))) == ERROR_SUCCESS;
    }

private:
    static constexpr wchar_t kKey[] = L"Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\User Shell Folders";
    HKEY key_ = nullptr;
    std::vector<std::pair<std::wstring, std::pair<DWORD, std::string>>> saved_;
};

// Sets the recorded install folder, as anyone with the rights to the key could.
void SetRecordedFolder(const std::wstring& folder) {
    HKEY key = nullptr;
    ASSERT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, kUninstallKey, 0, KEY_SET_VALUE, &key), ERROR_SUCCESS);
    RegSetValueExW(key, L"InstallLocation", 0, REG_SZ, reinterpret_cast<const BYTE*>(folder.c_str()),
                   static_cast<DWORD>((folder.size() + 1) * sizeof(wchar_t)));
    RegCloseKey(key);
}

// The short (8.3) form of an existing path shorter than MAX_PATH.
std::wstring ShortPath(const std::wstring& path) {
    wchar_t shortForm[MAX_PATH] = {};
    DWORD length = GetShortPathNameW(path.c_str(), shortForm, MAX_PATH);
    return length > 0 && length < MAX_PATH ? std::wstring(shortForm, length) : L"";
}

// Every folder and file on the drive, sorted.
std::vector<std::wstring> DriveEntries(const std::wstring& drive) {
    std::vector<std::wstring> entries;
    for (auto it = fs::recursive_directory_iterator(drive + L"\\"); it != fs::recursive_directory_iterator(); ++it)
        entries.push_back(it->path().wstring());
    std::sort(entries.begin(), entries.end());
    return entries;
}

// A file of bytes that takes a drive's room (written in 1 MB pieces); false when it cannot.
bool WriteFiller(const std::wstring& path, ULONGLONG bytes) {
    std::ofstream out(fs::path(path), std::ios::binary);
    const std::string block(1024 * 1024, 'f');
    for (ULONGLONG left = bytes; left > 0;) {
        size_t piece = static_cast<size_t>(std::min<ULONGLONG>(left, block.size()));
        out.write(block.data(), static_cast<std::streamsize>(piece));
        left -= piece;
    }
    return out.good();
}

using HostileCommandLine = ProductTest;
using NonAsciiFolder = ProductTest;
using NonAsciiTemporaryFolder = ProductTest;
using LongInstallFolder = ProductTest;
using MoveAwayFolder = ProductTest;
using DiskFull = ProductTest;
using InterruptedInstall = ProductTest;

// Install folders from the command line that name no folder an install may use are refused
// before anything changes: exit code 5, the folder named in the debug output, the
// invalid-path message in the log, an earlier install left whole (its service too), nothing
// made relative to the current folder; a log file that cannot be made ends the run before
// it starts (exit code 7). Folders that do name one are installed into and recorded in
// their full form, which the product's uninstaller accepts.
TEST_F(HostileCommandLine, RefusesWhatNamesNoFolderAndRecordsWhatDoesInFull) {
    InstallRun run(L"hostile");
    const std::wstring& root = run.folders.root;
    auto earlier = run.Install(kInstaller, L"/Unattended");
    ASSERT_EQ(earlier.exitCode, static_cast<DWORD>(platform::kExitOk));
    const auto earlierFiles = ReadTree(run.folders.install);
    ASSERT_TRUE(ServiceInstalled());

    // The installer's current folder, which a relative folder would be taken from.
    const std::wstring current = root + L"\\current";
    fs::create_directories(current);
    const fs::path before = fs::current_path();
    fs::current_path(current);

    struct Case {
        const char* what;
        std::wstring arguments;
        std::wstring installedAt;  // empty: refused
        DWORD exitCode = platform::kExitInstallFailed;
    };
    const Case cases[] = {
        {"a relative folder", L"-path=..\\relative", L""},
        {"a folder relative to the drive's current folder", L"-path=C:relative", L""},
        {"a folder from the current drive's root", L"-path=\\rooted-folder", L""},
        {"a network folder", L"-path=\\\\127.0.0.1\\share\\ZUZeved", L""},
        {"a quote inside the folder", L"-path=" + root + L"\\q\\\"uote", L""},
        {"a name longer than a folder may have, below a folder that does not exist",
         L"-path=" + root + L"\\made\\" + std::wstring(300, L'n'), L""},
        {"a device name", L"-path=" + root + L"\\NUL", L""},
        {"a log file that cannot be made", L"/Log " + root + L"\\" + std::wstring(300, L'l') + L"\\x.log", L"",
         platform::kExitLogNotWritable},
        {"a 30,000-character switch", L"/" + std::wstring(30000, L'X'), run.folders.install, platform::kExitOk},
        {"a quoted folder with a space", L"\"-path=" + root + L"\\with space\"", root + L"\\with space", platform::kExitOk},
        {"\"..\" and \".\" steps", L"-path=" + root + L"\\a\\..\\dots\\.\\", root + L"\\dots", platform::kExitOk},
        {"\"..\" steps past the drive's root", L"-path=C:\\..\\..\\" + root.substr(3) + L"\\past", root + L"\\past",
         platform::kExitOk},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const size_t boxesBefore = Occurrences(TodaysLog(run.folders.temp), Ansi(kInvalidPathBox));
        auto result = run.Install(kInstaller, c.arguments + L" /Unattended");
        ASSERT_TRUE(result.started);
        EXPECT_FALSE(result.timedOut);
        const size_t boxes = Occurrences(TodaysLog(run.folders.temp), Ansi(kInvalidPathBox)) - boxesBefore;
        EXPECT_EQ(result.exitCode, c.exitCode);
        if (c.installedAt.empty()) {
            if (c.exitCode == platform::kExitInstallFailed) {
                EXPECT_TRUE(HasLineStarting(result, kRefusedLine));
                EXPECT_EQ(boxes, 1u) << "the message is logged";
            }
            EXPECT_TRUE(ServiceInstalled()) << "the earlier install's service is left";
            EXPECT_EQ(RegString(HKEY_LOCAL_MACHINE, kProductKey, L"AppPath"), run.folders.install);
            EXPECT_TRUE(ReadTree(run.folders.install) == earlierFiles) << "the earlier install changed";
        } else {
            EXPECT_FALSE(HasLineStarting(result, kRefusedLine));
            EXPECT_EQ(boxes, 0u);
            EXPECT_EQ(RegString(HKEY_LOCAL_MACHINE, kUninstallKey, L"InstallLocation"), c.installedAt);
            EXPECT_EQ(RegString(HKEY_LOCAL_MACHINE, kProductKey, L"AppPath"), c.installedAt);
            EXPECT_TRUE(fs::exists(c.installedAt + L"\\Uninstall.exe"));
        }
    }
    fs::current_path(before);
    EXPECT_TRUE(fs::is_empty(current)) << "something was made in the current folder";
    EXPECT_FALSE(fs::exists(root + L"\\relative"));
    EXPECT_FALSE(fs::exists(L"C:\\rooted-folder"));
    EXPECT_FALSE(fs::exists(root + L"\\a")) << "the folder before \"..\" is not made";
    EXPECT_FALSE(fs::exists(root + L"\\made")) << "a refused folder leaves none of the folders above it made";

    // The last install, recorded as "<root>\past", is one its own uninstaller removes.
    ScopedEnvironment env;
    run.SetEnvironment(env, run.folders.temp);
    auto uninstall = debugrun::RunAndCapture(L"\"" + root + L"\\past\\Uninstall.exe\" /Silent", 60000);
    EXPECT_EQ(uninstall.exitCode, static_cast<DWORD>(platform::kExitOk));
    EXPECT_TRUE(snapshot::WaitForProcessesNamed(L"Uninstall.exe", 120000));
    EXPECT_FALSE(fs::exists(root + L"\\past\\Uninstall.exe")) << TodaysLog(run.folders.temp);
}

// An install folder named with CJK, accented Latin and characters outside the BMP (Æ, ø and
// those two are not in code page 936): the files, the registry values, the shortcuts and the
// service name it whole, and the product's uninstaller removes it all again.
TEST_F(NonAsciiFolder, IsNamedWholeEverywhereAndUninstalled) {
    InstallRun run(L"nonascii");
    const std::wstring folder = run.folders.root + L"\\岚樾 Café Ærø \U00020000\U0001F600";
    auto result = run.Install(kInstaller, L"\"-path=" + folder + L"\" /Unattended");
    ASSERT_TRUE(result.started);
    EXPECT_EQ(result.exitCode, static_cast<DWORD>(platform::kExitOk));
    ExpectPayloadIn(folder);
    EXPECT_TRUE(fs::exists(folder + L"\\Uninst.dar0"));
    EXPECT_EQ(RegString(HKEY_LOCAL_MACHINE, kProductKey, L"AppPath"), folder);
    EXPECT_EQ(RegString(HKEY_CURRENT_USER, kProductKey, L"AppPath"), folder);
    EXPECT_EQ(RegString(HKEY_LOCAL_MACHINE, kUninstallKey, L"InstallLocation"), folder);
    EXPECT_EQ(RegString(HKEY_LOCAL_MACHINE, kUninstallKey, L"UninstallString"), L"\"" + folder + L"\\Uninstall.exe\"");
    EXPECT_EQ(RegString(HKEY_LOCAL_MACHINE, kUninstallKey, L"DisplayIcon"), folder + L"\\" + kMainExe);
    EXPECT_EQ(RegString(HKEY_CURRENT_USER, kRunKey, L"ZUZeved"), folder + L"\\DOVIzizodaRiva.exe /auto");

    const std::wstring menu = SpecialFolder(CSIDL_COMMON_PROGRAMS) + L"\\" + kProductName;
    const std::wstring desktopLink = SpecialFolder(CSIDL_DESKTOPDIRECTORY) + L"\\" + kProductName + L".lnk";
    for (const auto& [link, target] : {std::pair{menu + L"\\" + kProductName + L".lnk", folder + L"\\" + kMainExe},
                                       std::pair{menu + L"\\卸载" + kProductName + L".lnk", folder + L"\\Uninstall.exe"},
                                       std::pair{desktopLink, folder + L"\\" + kMainExe}}) {
        std::wstring read = LinkTargetByItemList(link);
        EXPECT_TRUE(SamePath(read, target)) << Narrow(link) << " -> " << Narrow(read);
    }
    std::wstring service = ServiceProgram();
    EXPECT_NE(service.find(folder + L"\\revoredid.exe"), std::wstring::npos) << Narrow(service);
    EXPECT_TRUE(WaitForShellExtensions());
    auto server = RegString(HKEY_CLASSES_ROOT, (std::wstring(kMainShellExtensionClass) + L"\\InprocServer32").c_str(),
                            nullptr);
    EXPECT_TRUE(server && SamePath(*server, folder + L"\\ZAzediRorEreru64.dll")) << Narrow(server.value_or(L"none"));

    ScopedEnvironment env;
    run.SetEnvironment(env, run.folders.temp);
    auto uninstall = debugrun::RunAndCapture(L"\"" + folder + L"\\Uninstall.exe\" /Silent", 60000);
    EXPECT_EQ(uninstall.exitCode, static_cast<DWORD>(platform::kExitOk));
    EXPECT_TRUE(snapshot::WaitForProcessesNamed(L"Uninstall.exe", 120000));
    std::string log = TodaysLog(run.folders.temp);
    EXPECT_TRUE(Contains(log, "uninstall finished: exit code 0")) << log;
    EXPECT_FALSE(fs::exists(folder)) << log;
    EXPECT_FALSE(RegString(HKEY_LOCAL_MACHINE, kUninstallKey, L"InstallLocation"));
    EXPECT_FALSE(ServiceInstalled());
    EXPECT_FALSE(fs::exists(desktopLink));
    EXPECT_FALSE(fs::exists(menu));
}

// The temporary folder and the user's profile folders named with CJK, accented Latin outside
// code page 936 and characters outside the BMP: TEMP and TMP, USERPROFILE, APPDATA and
// LOCALAPPDATA point into such a profile, and so do the user's desktop and application-data
// shell folders (Wine's own user name and profile folder come from its account; a test
// cannot rename them). The install completes, its log is in that temporary folder and
// nowhere else, a file in the way is moved there and deleted at the next restart, the
// desktop shortcut is made in that desktop; the product's uninstaller, whose private copy
// runs from that temporary folder, removes it all again.
TEST_F(NonAsciiTemporaryFolder, AndProfileFoldersWorkForTheInstallAndTheUninstall) {
    InstallRun run(L"nonasciitemp");
    const std::wstring& folder = run.folders.install;
    const std::wstring profile = run.folders.root + L"\\用户 Jörð Ærø \U00020000\U0001F600";
    const std::wstring temp = profile + L"\\AppData\\Local\\Temp";
    const std::wstring desktop = profile + L"\\Desktop";
    for (const std::wstring& made : {temp, desktop, profile + L"\\AppData\\Roaming"}) fs::create_directories(made);
    ScopedShellFolders shellFolders;
    ASSERT_TRUE(shellFolders.Set(L"Desktop", desktop));
    ASSERT_TRUE(shellFolders.Set(L"AppData", profile + L"\\AppData\\Roaming"));
    ASSERT_TRUE(shellFolders.Set(L"Local AppData", profile + L"\\AppData\\Local"));
    ASSERT_EQ(SpecialFolder(CSIDL_DESKTOPDIRECTORY), desktop);
    const std::string marker = "the copy the test holds open";
    HeldFile held(folder + L"\\func_helper.dll", marker, FILE_SHARE_READ | FILE_SHARE_DELETE);
    ASSERT_TRUE(held.held());

    debugrun::ProcessResult result;
    {
        ScopedEnvironment env;
        run.SetEnvironment(env, temp);
        env.Set(L"USERPROFILE", profile);
        env.Set(L"APPDATA", profile + L"\\AppData\\Roaming");
        env.Set(L"LOCALAPPDATA", profile + L"\\AppData\\Local");
        result = debugrun::RunAndCapture(run.Command(kInstaller, L"/Unattended"), 180000);
    }
    held.Release();
    ASSERT_TRUE(result.started);
    // The held copy is set aside in the install's backup and goes at the next restart.
    EXPECT_EQ(result.exitCode, static_cast<DWORD>(platform::kExitRestartRequired));
    ExpectPayloadIn(folder);
    std::string log = TodaysLog(temp);
    EXPECT_TRUE(Contains(log, "log:ORVSE_OnInstall_8")) << "the log is written in the temporary folder";
    EXPECT_TRUE(TodaysLog(run.folders.temp).empty()) << "and nowhere else";
    EXPECT_TRUE(FilesHolding(temp, marker).empty()) << "the file in the way is set aside in the backup, not here";
    const std::wstring backup = folder + L".backup";
    EXPECT_TRUE(!fs::exists(backup) || testsupport::DeletedAtRestart(backup)) << "the backup folder is left";
    for (const std::wstring& copy : FilesHolding(backup, marker))
        EXPECT_TRUE(testsupport::DeletedAtRestart(copy)) << "the held copy is left for ever: " << Narrow(copy);
    const std::wstring desktopLink = desktop + L"\\" + kProductName + L".lnk";
    EXPECT_TRUE(SamePath(LinkTargetByItemList(desktopLink), folder + L"\\" + kMainExe)) << Narrow(desktopLink);

    {
        ScopedEnvironment env;
        run.SetEnvironment(env, temp);
        env.Set(L"USERPROFILE", profile);
        env.Set(L"APPDATA", profile + L"\\AppData\\Roaming");
        env.Set(L"LOCALAPPDATA", profile + L"\\AppData\\Local");
        auto uninstall = debugrun::RunAndCapture(L"\"" + folder + L"\\Uninstall.exe\" /Silent", 60000);
        EXPECT_EQ(uninstall.exitCode, static_cast<DWORD>(platform::kExitOk));
        EXPECT_TRUE(snapshot::WaitForProcessesNamed(L"Uninstall.exe", 120000));
    }
    log = TodaysLog(temp);
    EXPECT_TRUE(Contains(log, "uninstall finished: exit code 0")) << log;
    // The private copy ran from the Windows folder's Temp, whatever the temporary folder is.
    const std::string started = "uninstaller's copy started from ";
    const size_t at = log.find(started);
    ASSERT_NE(at, std::string::npos) << log;
    const std::string copy = log.substr(at + started.size(), log.find_first_of(",\r\n", at + started.size()) - at - started.size());
    EXPECT_NE(copy.find("\\Temp\\Uninst{"), std::string::npos) << copy;
    EXPECT_TRUE(testsupport::DeletedAtRestart(fs::u8path(copy).wstring())) << copy;
    EXPECT_FALSE(fs::exists(folder + L"\\" + kMainExe)) << log;
    EXPECT_FALSE(fs::exists(desktopLink));
    EXPECT_FALSE(RegString(HKEY_LOCAL_MACHINE, kUninstallKey, L"InstallLocation"));
}

// An install folder longer than MAX_PATH is installed into and recorded whole, and the
// product's own uninstaller (the private copy that does the work) accepts and removes it
// (exit code 0). The check keeps its
// refusals for such folders: inside the Windows folder, and a protected folder named by
// its short name.
TEST_F(LongInstallFolder, IsRemovedByItsOwnUninstaller) {
    InstallRun run(L"longfolder");
    std::wstring folder = run.folders.root;
    while (folder.size() <= 300) folder += L"\\" + std::wstring(60, L'l');
    // std::filesystem stops at MAX_PATH here: the folder's files are named in the extended form.
    auto inFolder = [&](const std::wstring& name) { return platform::ExtendedLengthPath(folder + L"\\" + name); };
    auto payload = ReadTree(INSTALL_TEST_PAYLOAD_DIR);
    payload.erase(L"http.cer");
    ASSERT_FALSE(payload.empty());
    auto payloadInPlace = [&] {
        return std::all_of(payload.begin(), payload.end(), [&](const auto& file) {
            return testsupport::ReadWholeFile(inFolder(file.first)) == file.second;
        });
    };
    auto result = run.Install(kInstaller, L"\"-path=" + folder + L"\" /Unattended");
    ASSERT_TRUE(result.started);
    ASSERT_EQ(result.exitCode, static_cast<DWORD>(platform::kExitOk));
    EXPECT_TRUE(payloadInPlace());
    ASSERT_EQ(RegString(HKEY_LOCAL_MACHINE, kUninstallKey, L"InstallLocation"), folder);
    // No program can be started from a folder past MAX_PATH (Wine's shell refuses even its short
    // form): the search service's registration fails, named in the debug output, and the
    // unattended run goes on instead of waiting on the shell's error box.
    EXPECT_TRUE(HasLineStarting(result, L"ky ShellExecuteEx " + folder + L"\\revoredid.exe failed"));

    ScopedEnvironment env;
    run.SetEnvironment(env, run.folders.temp);
    // The private copy's form, run directly to see its exit code.
    const std::wstring copy = run.folders.root + L"\\copy";
    fs::create_directories(copy);
    for (const wchar_t* name : {L"Uninstall.exe", L"Uninst.dar0", L"Uninst.dar1"})
        ASSERT_TRUE(CopyFileW(inFolder(name).c_str(), (copy + L"\\" + name).c_str(), TRUE));
    const std::wstring programFiles = SpecialFolder(CSIDL_PROGRAM_FILES);
    for (const std::wstring& stored : {L"C:\\windows\\" + folder.substr(3), ShortPath(programFiles)}) {
        SCOPED_TRACE(Narrow(stored));
        ASSERT_FALSE(stored.empty());
        SetRecordedFolder(stored);
        const std::string reason = u8"它是系统或用户的文件夹";
        const size_t reasonsBefore = Occurrences(TodaysLog(run.folders.temp), reason);
        auto refused = debugrun::RunAndCapture(L"\"" + copy + L"\\Uninstall.exe\" /Folder \"" + folder + L"\" /Silent", 60000);
        EXPECT_EQ(refused.exitCode, 8u) << "the uninstaller's code for a refused folder";
        EXPECT_EQ(Occurrences(TodaysLog(run.folders.temp), reason), reasonsBefore + 1) << TodaysLog(run.folders.temp);
        EXPECT_TRUE(payloadInPlace()) << "files were removed";
    }
    SetRecordedFolder(folder);

    // The uninstall itself is done by the uninstaller's private copy, started with the folder
    // it came from. The one in the folder cannot be started under Wine: not by its path
    // (error 123 past MAX_PATH) and not by its short form (error 2).
    ASSERT_TRUE(platform::PathExistsAnyLength(folder));
    auto uninstall = debugrun::RunAndCapture(L"\"" + copy + L"\\Uninstall.exe\" /Folder \"" + folder + L"\" /Silent", 60000);
    EXPECT_EQ(uninstall.exitCode, static_cast<DWORD>(platform::kExitOk));
    EXPECT_TRUE(snapshot::WaitForProcessesNamed(L"Uninstall.exe", 120000));
    std::string log = TodaysLog(run.folders.temp);
    EXPECT_TRUE(Contains(log, "uninstall finished: exit code 0")) << log;
    EXPECT_TRUE(platform::PathExistsAnyLength(folder.substr(0, folder.rfind(L'\\')))) << "the folder above it stays";
    EXPECT_FALSE(platform::PathExistsAnyLength(folder)) << log;
    EXPECT_FALSE(RegString(HKEY_LOCAL_MACHINE, kUninstallKey, L"InstallLocation"));
    // std::filesystem cannot remove what is past MAX_PATH: the folders above go one by one.
    for (std::wstring level = folder.substr(0, folder.rfind(L'\\')); level.size() > run.folders.root.size();
         level = level.substr(0, level.rfind(L'\\')))
        RemoveDirectoryW(platform::ExtendedLengthPath(level).c_str());
}

// An install folder on another drive than %TMP% (Z:, the build tree, against C:) moves files
// in the way into "del_reboot" beside it. That folder is made only when a file has to go
// there, removed again when the install fails, and one that was there before, with a file
// of the user's, is left as it was even when the install completes.
TEST_F(MoveAwayFolder, IsMadeOnlyWhenNeededAndOnlyOneTheInstallMadeIsRemoved) {
    TestFolders tmpOnC(L"moveaway-tmp");
    struct Case {
        const char* what;
        bool heldFile;         // a file in the way, held open
        DWORD sharing;         // how it is held: without FILE_SHARE_DELETE it cannot be moved
        bool userFolderBefore; // a "del_reboot" with a file of the user's exists before
        DWORD exitCode;
    };
    const Case cases[] = {
        {"nothing in the way", false, 0, false, platform::kExitOk},
        {"a file that can be neither replaced nor moved", true, FILE_SHARE_READ, false, platform::kExitInstallFailed},
        {"a file moved into the user's own del_reboot", true, FILE_SHARE_READ | FILE_SHARE_DELETE, true,
         platform::kExitRestartRequired},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        RemoveProductTraces();
        InstallRun run(L"moveaway", testsupport::BesideTestProgram(L"inst-tests"));
        ASSERT_EQ(run.folders.install.substr(0, 2), L"Z:");
        const std::wstring moveAway = run.folders.root + L"\\del_reboot";
        const std::wstring userFile = moveAway + L"\\the user's.txt";
        if (c.userFolderBefore) {
            fs::create_directories(moveAway);
            std::ofstream(fs::path(userFile)) << "the user's";
        }
        HeldFile held(run.folders.install + L"\\func_helper.dll", "held", c.sharing);
        if (!c.heldFile) held.Release();
        ASSERT_TRUE(held.held() == c.heldFile);
        auto result = run.Install(kInstaller, L"/Unattended", tmpOnC.temp);
        held.Release();
        EXPECT_EQ(result.exitCode, c.exitCode);
        if (c.userFolderBefore) {
            EXPECT_EQ(testsupport::ReadWholeFile(userFile), "the user's");
        } else {
            EXPECT_FALSE(fs::exists(moveAway)) << TodaysLog(tmpOnC.temp);
        }
    }
}

// A drive with too little room for the payload (a small tmpfs the runner maps; a filler
// file leaves about 1.5 MB, less than Uninstall.exe needs): exit code 112, the file and the
// system's reason named in the debug output and the log, nothing registered. The failed
// install leaves the drive as it found it: the install folder and the folder above it that
// it made are gone with what it wrote there, while a folder above it that existed before
// stays with its file. With the filler gone, the next install completes.
TEST_F(DiskFull, EndsWithTheInstallFailedCodeAndTheNextInstallCompletes) {
    const std::wstring drive = Env(L"INSTALL_TEST_SMALL_DRIVE");
    ASSERT_FALSE(drive.empty()) << "run through with_small_drive.sh";
    ULARGE_INTEGER available{}, total{}, free{};
    ASSERT_TRUE(GetDiskFreeSpaceExW((drive + L"\\").c_str(), &available, &total, &free));
    const ULONGLONG room = 1536 * 1024;
    ASSERT_GT(available.QuadPart, room + 4 * 1024 * 1024) << "the drive is too small for the second install";

    InstallRun run(L"diskfull");
    const std::wstring base = drive + L"\\product";
    const std::wstring folder = base + L"\\install";
    const std::wstring filler = drive + L"\\filler.bin";
    ASSERT_TRUE(WriteFiller(filler, available.QuadPart - room));

    const std::wstring userFile = base + L"\\the user's.txt";
    for (bool baseBefore : {false, true}) {
        SCOPED_TRACE(baseBefore ? "the folder above existed" : "nothing existed");
        if (baseBefore) {
            fs::create_directories(base);
            std::ofstream(fs::path(userFile)) << "the user's";
        }
        const std::vector<std::wstring> before = DriveEntries(drive);
        auto full = run.Install(kInstaller, L"\"-path=" + folder + L"\" /Unattended");
        ASSERT_TRUE(full.started);
        EXPECT_FALSE(full.timedOut);
        EXPECT_EQ(full.exitCode, static_cast<DWORD>(platform::kExitDiskFull));
        const std::wstring failed = folder + L"\\Uninstall.exe";
        const std::wstring reason = L" cannot be written, error " + std::to_wstring(ERROR_DISK_FULL);
        EXPECT_TRUE(debugrun::HasLine(full, L"ky Fun:Extract7zToFolder, Description:entry " + failed + reason + L"!\r\n"));
        std::string log = TodaysLog(run.folders.temp);
        EXPECT_TRUE(Contains(log, Ansi(failed + reason))) << log;
        EXPECT_TRUE(Contains(log, Ansi(L"释放文件时出现错误，安装程序将终止！"))) << "the script's message is logged";
        EXPECT_FALSE(RegString(HKEY_LOCAL_MACHINE, kProductKey, L"AppPath"));
        EXPECT_EQ(run.listener.received(), 0);
        EXPECT_EQ(DriveEntries(drive), before) << "the failed install left the drive changed";
    }
    EXPECT_EQ(testsupport::ReadWholeFile(userFile), "the user's");

    fs::remove(filler);
    auto second = run.Install(kInstaller, L"\"-path=" + folder + L"\" /Unattended");
    EXPECT_EQ(second.exitCode, static_cast<DWORD>(platform::kExitOk));
    ExpectPayloadIn(folder);
    EXPECT_EQ(RegString(HKEY_LOCAL_MACHINE, kProductKey, L"AppPath"), folder);
    EXPECT_EQ(run.listener.received(), 1);
    RemoveProductTraces();
    std::error_code ignored;
    fs::remove_all(base, ignored);
}

// The snapshot as an install over another may change it and still equal a clean install:
// times of last write are left out (sizes stay), and so is the test's own temporary and
// Windows folder and the list of deletions at the next restart.
snapshot::Snapshot InstallSnapshot(const InstallRun& run, const std::wstring& drive = L"C:\\") {
    snapshot::Options options;
    options.drive = drive;
    options.skipFolders = {run.folders.temp, run.folders.windir};
    options.skipKeys = {
        L"HKLM\\System\\ControlSet001\\Control\\Session Manager\\\\\"PendingFileRenameOperations\"",
        L"HKLM\\System\\CurrentControlSet\\Control\\Session Manager\\\\\"PendingFileRenameOperations\""};
    snapshot::Snapshot taken = snapshot::Take(options);
    for (auto& [entry, data] : taken)
        if (entry.rfind("file ", 0) == 0) data = data.substr(0, data.find(' '));
    return taken;
}

// A silent install killed at exact points of its work (the debug line it is stopped at:
// the start of the extraction, a file in the middle of it, after the registry is written,
// before the report), then installed again over what it left: the second install completes,
// and files, registry, shortcuts and service equal those of a clean install.
TEST_F(InterruptedInstall, AnInstallOverAKilledOneEqualsACleanOne) {
    InstallRun run(L"interrupted");
    const std::wstring& folder = run.folders.install;
    snapshot::SettleFirstUse();
    auto clean = run.Install(kInstaller);
    ASSERT_EQ(clean.exitCode, static_cast<DWORD>(platform::kExitOk));
    ASSERT_TRUE(WaitForShellExtensions());
    const snapshot::Snapshot cleanSnapshot = InstallSnapshot(run);
    // The snapshot sees every kind of piece the install puts in place.
    const std::wstring desktopLink = SpecialFolder(CSIDL_DESKTOPDIRECTORY) + L"\\" + kProductName + L".lnk";
    for (const std::string& entry :
         {std::string("key HKLM\\Software\\ZUZeved"), std::string("key HKCU\\Software\\ZUZeved"),
          std::string("service RUZeruzAdo"), "file " + Narrow(folder) + "\\Uninstall.exe", "file " + Narrow(desktopLink)})
        EXPECT_EQ(cleanSnapshot.count(entry), 1u) << entry;
    auto cleanFiles = ReadTree(folder);
    // The report's call journal says "install" on a first install and "cover install" on
    // one over registry values an earlier run wrote: the number of calls is compared.
    const size_t cleanCalls = Lines(cleanFiles[L"rnstat.journal"]).size();
    cleanFiles.erase(L"rnstat.journal");

    struct Case {
        const char* what;
        std::wstring killAt;
        bool holdAFile;  // held without sharing so the extraction stops at it, mid-archive
    };
    const Case cases[] = {
        {"at the start of the extraction", L"UnCompress App.7z to", false},
        {"in the middle of the extraction", L"  创建文件出错:32", true},
        {"after the registry", L"ORVSE_OnInstall_8", false},
        {"before the report", L"start install report info", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        RemoveProductTraces();
        std::error_code ignored;
        fs::remove_all(folder, ignored);
        ASSERT_FALSE(fs::exists(folder));
        platform::UniqueHandle held;
        const std::wstring heldPath = folder + L"\\readme.txt";
        if (c.holdAFile) {
            fs::create_directories(folder);
            { std::ofstream(fs::path(heldPath), std::ios::binary) << "held"; }
            held.reset(CreateFileW(heldPath.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr));
            ASSERT_TRUE(held);
        }
        debugrun::ProcessResult killed;
        {
            ScopedEnvironment env;
            run.SetEnvironment(env, run.folders.temp);
            killed = debugrun::RunAndCapture(run.Command(kInstaller), 180000, c.killAt);
        }
        held.reset();
        ASSERT_TRUE(killed.killed) << "the line never came";
        EXPECT_EQ(killed.exitCode, 0xDEADu);
        if (c.holdAFile) {
            EXPECT_TRUE(fs::exists(folder + L"\\func_helper.dll")) << "files before the held one are written";
            EXPECT_FALSE(fs::exists(folder + L"\\rnstat.dll")) << "files after it are not";
        }

        auto again = run.Install(kInstaller);
        EXPECT_EQ(again.exitCode, static_cast<DWORD>(platform::kExitOk));
        EXPECT_TRUE(WaitForShellExtensions());
        auto files = ReadTree(folder);
        EXPECT_EQ(Lines(files[L"rnstat.journal"]).size(), cleanCalls);
        files.erase(L"rnstat.journal");
        EXPECT_TRUE(files == cleanFiles) << "the install folder differs from a clean install's";
        auto difference = snapshot::Difference(cleanSnapshot, InstallSnapshot(run));
        EXPECT_TRUE(difference.empty()) << Joined(difference);
    }
}

using InterruptedUpgrade = ProductTest;

const std::wstring kUpgradeInstaller = testsupport::BesideTestProgram(L"upgrade_test_setup.exe");
const std::wstring kUpgradeScriptError = testsupport::BesideTestProgram(L"upgrade_test_setup_script_error.exe");
constexpr wchar_t kRecoveredLine[] = L"install journal: recovered";

DWORD ServiceState() {
    platform::UniqueServiceHandle manager(OpenSCManagerW(nullptr, nullptr, SC_MANAGER_CONNECT));
    platform::UniqueServiceHandle service(
        manager ? OpenServiceW(manager.get(), kServiceName, SERVICE_QUERY_STATUS) : nullptr);
    SERVICE_STATUS status = {};
    if (!service || !QueryServiceStatus(service.get(), &status)) return 0;
    return status.dwCurrentState;
}

// A copy of installer whose payload is damaged halfway through its packed data: the
// extraction writes the files before the damage and fails at it.
std::wstring DamagedCopy(const std::wstring& installer, const std::wstring& copy) {
    std::string bytes = testsupport::ReadWholeFile(installer);
    // The stored archive has its first two signature bytes exchanged.
    const std::string signature = std::string("z7\xBC\xAF\x27\x1C", 6);
    size_t at = bytes.find(signature);
    if (at == std::string::npos || at + 32 > bytes.size()) return L"";
    uint64_t packed = 0;
    memcpy(&packed, bytes.data() + at + 12, sizeof packed);  // the offset of the end header
    size_t middle = at + 32 + static_cast<size_t>(packed / 2);
    if (middle + 4096 > bytes.size()) return L"";
    for (size_t i = 0; i < 4096; ++i) bytes[middle + i] = static_cast<char>(bytes[middle + i] ^ 0x5A);
    std::ofstream(fs::path(copy), std::ios::binary | std::ios::trunc) << bytes;
    return copy;
}

// An upgrade from version A to version B that is killed at each kind of step of its
// journal, or fails (a damaged payload, a script error, Abort answered to a file that cannot
// be deleted), leaves version A as it was: files with their contents (a file of A held open
// during the upgrade and a file of the user's among them), registry, the service and its
// state; a killed one is put back by the next installer that starts, before it does
// anything else, or by the product's uninstaller, which leaves nothing of either version
// behind. A kill during the commit leaves version B (it was in place). Version B installs
// cleanly afterwards.
TEST_F(InterruptedUpgrade, LeavesVersionAWholeAndVersionBInstallsAfterwards) {
    InstallRun run(L"upgrade");
    const std::wstring& folder = run.folders.install;
    const std::wstring backup = folder + L".backup";
    // The earlier product's desktop link, which the install deletes (after the registry).
    const std::wstring oldLink = SpecialFolder(CSIDL_DESKTOPDIRECTORY) + L"\\DOVIzizodaRiva.lnk";
    snapshot::SettleFirstUse();
    auto a = run.Install(kInstaller);
    ASSERT_EQ(a.exitCode, static_cast<DWORD>(platform::kExitOk));
    ASSERT_TRUE(WaitForShellExtensions());
    { std::ofstream(fs::path(folder + L"\\the user's notes.txt"), std::ios::binary) << "the user's own"; }
    { std::ofstream(fs::path(oldLink), std::ios::binary) << "the earlier product's link"; }
    const snapshot::Snapshot snapshotA = InstallSnapshot(run);
    const auto filesA = ReadTree(folder);
    const DWORD serviceStateA = ServiceState();
    ASSERT_TRUE(ServiceInstalled());
    ASSERT_EQ(RegString(HKEY_LOCAL_MACHINE, kUninstallKey, L"DisplayVersion"), std::wstring(L"1.0.0.48"));

    struct Case {
        const char* what;
        std::wstring installer;
        std::wstring killAt;      // empty: the run fails on its own
        DWORD exitCode;           // of a run that fails on its own
        std::wstring heldFile;    // a file held open during the upgrade
        DWORD sharing;
        bool answersAbort = false;  // a silent run that shows its boxes, answered with Abort
    };
    const std::wstring damaged = DamagedCopy(kUpgradeInstaller, run.folders.temp + L"\\upgrade_damaged.exe");
    ASSERT_FALSE(damaged.empty());
    const Case cases[] = {
        {"killed at the start of the extraction", kUpgradeInstaller, L"UnCompress App.7z to", 0, L"", 0},
        // Held without delete sharing, it can be neither set aside nor overwritten.
        {"killed in the middle of the extraction", kUpgradeInstaller, L"  创建文件出错:32", 0, folder + L"\\readme.txt",
         FILE_SHARE_READ},
        // Held as a loaded library is: it is renamed into the backup and back.
        {"killed after the registry", kUpgradeInstaller, L"ORVSE_OnInstall_8", 0, folder + L"\\func_helper.dll",
         FILE_SHARE_READ | FILE_SHARE_DELETE},
        {"killed before the report", kUpgradeInstaller, L"start install report info", 0, L"", 0},
        {"a damaged block of the payload", damaged, L"", platform::kExitInstallFailed, folder + L"\\ZUZeved.exe",
         FILE_SHARE_READ | FILE_SHARE_DELETE},
        {"a script error after the registry", kUpgradeScriptError, L"", platform::kExitScriptError, L"", 0},
        // Held without delete sharing, the earlier product's link can be neither set aside
        // nor deleted: the deletion's box asks, and Abort ends the run.
        {"Abort answered to a file that cannot be deleted", kUpgradeInstaller, L"", platform::kExitAbortedByUser,
         oldLink, FILE_SHARE_READ, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        platform::UniqueHandle held;
        if (!c.heldFile.empty()) {
            held.reset(CreateFileW(c.heldFile.c_str(), GENERIC_READ, c.sharing, nullptr, OPEN_EXISTING, 0, nullptr));
            ASSERT_TRUE(held);
        }
        debugrun::ProcessResult upgrade;
        {
            ScopedEnvironment env;
            run.SetEnvironment(env, run.folders.temp);
            if (c.answersAbort) {
                auto answered = testsupport::RunAnsweringBox(run.Command(c.installer), L"提示", 180000, IDABORT);
                EXPECT_NE(answered.boxText.find(L"无法删除\"" + c.heldFile + L"\""), std::wstring::npos)
                    << Narrow(answered.boxText);
                upgrade = answered.process;
            } else {
                upgrade = debugrun::RunAndCapture(run.Command(c.installer, L"/Unattended"), 180000, c.killAt);
            }
        }
        held.reset();
        if (!c.killAt.empty()) {
            ASSERT_TRUE(upgrade.killed) << "the line never came";
            EXPECT_TRUE(fs::exists(backup)) << "the journal is left for the next run";
            // Any installer of the product puts the upgrade back first; it is stopped there.
            ScopedEnvironment env;
            run.SetEnvironment(env, run.folders.temp);
            auto next = debugrun::RunAndCapture(run.Command(kInstaller, L"/Unattended"), 180000, kRecoveredLine);
            EXPECT_TRUE(next.killed) << "the next installer found nothing to put back";
        } else {
            EXPECT_EQ(upgrade.exitCode, c.exitCode);
            EXPECT_TRUE(debugrun::HasLine(upgrade, L"ky install journal: rolled back"));
        }
        EXPECT_FALSE(fs::exists(backup)) << "the backup folder is left";
        EXPECT_TRUE(WaitForShellExtensions());
        EXPECT_TRUE(ReadTree(folder) == filesA) << "the install folder differs from version A's";
        auto difference = snapshot::Difference(snapshotA, InstallSnapshot(run));
        EXPECT_TRUE(difference.empty()) << Joined(difference);
        EXPECT_EQ(ServiceState(), serviceStateA);
        EXPECT_EQ(RegString(HKEY_LOCAL_MACHINE, kUninstallKey, L"DisplayVersion"), std::wstring(L"1.0.0.48"));
    }

    // Killed after its Uninstall.exe is in place, then uninstalled with that program: the
    // uninstaller puts version A back first (in its private copy, once the program in the
    // install folder has ended), then removes it. Nothing of version B is left, not even for
    // the restart.
    const std::string putBack = "did not complete: putting back what it changed";
    const size_t putBackBefore = Occurrences(TodaysLog(run.folders.temp), putBack);
    {
        ScopedEnvironment env;
        run.SetEnvironment(env, run.folders.temp);
        auto upgrade = debugrun::RunAndCapture(run.Command(kUpgradeInstaller, L"/Unattended"), 180000,
                                               L"ORVSE_OnInstall_8");
        ASSERT_TRUE(upgrade.killed);
        ASSERT_NE(testsupport::ReadWholeFile(folder + L"\\Uninstall.exe"), filesA.at(L"Uninstall.exe"))
            << "the Uninstall.exe of version B is in place";
        auto uninstall = debugrun::RunAndCapture(L"\"" + folder + L"\\Uninstall.exe\" /Silent", 60000);
        EXPECT_EQ(uninstall.exitCode, static_cast<DWORD>(platform::kExitOk));
        EXPECT_TRUE(snapshot::WaitForProcessesNamed(L"Uninstall.exe", 120000));
    }
    std::string log = TodaysLog(run.folders.temp);
    EXPECT_EQ(Occurrences(log, putBack), putBackBefore + 1) << log;
    EXPECT_TRUE(Contains(log, "uninstall finished: exit code 0")) << log;
    EXPECT_FALSE(fs::exists(backup)) << "the backup folder is left for the restart";
    EXPECT_FALSE(fs::exists(folder + L"\\Uninstall.exe"));
    EXPECT_FALSE(RegString(HKEY_LOCAL_MACHINE, kUninstallKey, L"InstallLocation"));
    EXPECT_FALSE(ServiceInstalled());
    EXPECT_EQ(testsupport::ReadWholeFile(folder + L"\\the user's notes.txt"), "the user's own");
    ASSERT_EQ(run.Install(kInstaller).exitCode, static_cast<DWORD>(platform::kExitOk));

    // Killed where a script of the uninstaller is set aside and its new one not yet written
    // (made here by deleting the new one): the Uninstall.exe in the folder cannot load its
    // scripts until the install is put back, so it puts it back itself, and the uninstall
    // completes. Its own program, still running, is renamed into the backup, which goes at
    // the next restart.
    const size_t finishedBefore = Occurrences(TodaysLog(run.folders.temp), "uninstall finished: exit code 0");
    {
        ScopedEnvironment env;
        run.SetEnvironment(env, run.folders.temp);
        auto upgrade = debugrun::RunAndCapture(run.Command(kUpgradeInstaller, L"/Unattended"), 180000,
                                               L"ORVSE_OnInstall_8");
        ASSERT_TRUE(upgrade.killed);
        ASSERT_TRUE(fs::remove(folder + L"\\Uninst.dar1"));
        auto uninstall = debugrun::RunAndCapture(L"\"" + folder + L"\\Uninstall.exe\" /Silent", 60000);
        EXPECT_EQ(uninstall.exitCode, static_cast<DWORD>(platform::kExitOk));
        EXPECT_TRUE(snapshot::WaitForProcessesNamed(L"Uninstall.exe", 120000));
    }
    log = TodaysLog(run.folders.temp);
    EXPECT_EQ(Occurrences(log, putBack), putBackBefore + 2) << log;
    EXPECT_EQ(Occurrences(log, "uninstall finished: exit code 0"), finishedBefore + 1) << log;
    EXPECT_FALSE(fs::exists(folder + L"\\Uninstall.exe"));
    EXPECT_FALSE(RegString(HKEY_LOCAL_MACHINE, kUninstallKey, L"InstallLocation"));
    EXPECT_TRUE(!fs::exists(backup) || testsupport::DeletedAtRestart(backup));
    std::error_code removed;
    fs::remove_all(backup, removed);
    ASSERT_EQ(run.Install(kInstaller).exitCode, static_cast<DWORD>(platform::kExitOk));

    // Killed while it commits: version B was in place, and the next run finishes the commit.
    {
        ScopedEnvironment env;
        run.SetEnvironment(env, run.folders.temp);
        auto upgrade = debugrun::RunAndCapture(run.Command(kUpgradeInstaller, L"/Unattended"), 180000,
                                               L"install journal: committing");
        ASSERT_TRUE(upgrade.killed);
        auto next = debugrun::RunAndCapture(run.Command(kInstaller, L"/Unattended"), 180000, kRecoveredLine);
        EXPECT_TRUE(next.killed);
    }
    EXPECT_FALSE(fs::exists(backup));
    auto filesB = ReadTree(folder);
    EXPECT_EQ(filesB[L"docs\\only-in-b.txt"], "Only version B has this file.\r\n");
    EXPECT_EQ(filesB[L"the user's notes.txt"], "the user's own");
    EXPECT_EQ(RegString(HKEY_LOCAL_MACHINE, kUninstallKey, L"DisplayVersion"), std::wstring(L"1.0.0.49"));

    // Version B installs cleanly over what is there.
    auto b = run.Install(kUpgradeInstaller, L"/Unattended");
    EXPECT_EQ(b.exitCode, static_cast<DWORD>(platform::kExitOk));
    EXPECT_TRUE(debugrun::HasLine(b, L"ky install journal: committed"));
    EXPECT_FALSE(fs::exists(backup));
    EXPECT_EQ(ReadTree(folder)[L"readme.txt"], testsupport::ReadWholeFile(testsupport::BesideTestProgram(L"payload-upgrade\\readme.txt")));
    EXPECT_EQ(RegString(HKEY_LOCAL_MACHINE, L"SOFTWARE\\ZUZeved\\SinceB", L"Feature"), std::wstring(L"on"));
    EXPECT_TRUE(ServiceInstalled());

    // Once more over a library of the product that a program holds loaded (as Explorer holds
    // a shell extension): it can be renamed into the backup but not deleted, so the commit
    // leaves it and the backup folder to the next restart, and the run ends saying so.
    HMODULE loaded = LoadLibraryExW((folder + L"\\func_helper.dll").c_str(), nullptr, DONT_RESOLVE_DLL_REFERENCES);
    ASSERT_TRUE(loaded);
    auto over = run.Install(kUpgradeInstaller, L"/Unattended");
    EXPECT_EQ(over.exitCode, static_cast<DWORD>(platform::kExitRestartRequired));
    EXPECT_TRUE(debugrun::HasLine(over, L"ky install journal: committed"));
    std::vector<std::wstring> left;
    std::error_code error;
    for (const auto& entry : fs::directory_iterator(backup, error)) left.push_back(entry.path().wstring());
    EXPECT_EQ(left.size(), 1u) << "only the loaded library stays in the backup";
    for (const std::wstring& file : left) EXPECT_TRUE(testsupport::DeletedAtRestart(file)) << Narrow(file);
    EXPECT_TRUE(testsupport::DeletedAtRestart(backup));
    FreeLibrary(loaded);
    fs::remove_all(backup, error);
}

// An upgrade on a drive that fills up during its extraction (a small tmpfs the runner maps;
// a filler file leaves 1.5 MB, less than version B needs besides version A, which stays on
// the drive in the backup folder): it ends with the disk-full code and leaves version A as it
// was, on that drive and on C: (files with their contents, a file of the user's among them),
// in the registry and its service. With the room again, version B installs cleanly.
TEST_F(InterruptedUpgrade, OnAFullDriveLeavesVersionAWholeAndVersionBInstallsAfterwards) {
    const std::wstring drive = Env(L"INSTALL_TEST_SMALL_DRIVE");
    ASSERT_FALSE(drive.empty()) << "run through with_small_drive.sh";
    InstallRun run(L"upgradefull");
    const std::wstring base = drive + L"\\product";
    const std::wstring folder = base + L"\\install";
    const std::wstring backup = folder + L".backup";
    const std::wstring inFolder = L"\"-path=" + folder + L"\" /Unattended";
    snapshot::SettleFirstUse();
    auto a = run.Install(kInstaller, inFolder);
    ASSERT_EQ(a.exitCode, static_cast<DWORD>(platform::kExitOk));
    ASSERT_TRUE(WaitForShellExtensions());
    { std::ofstream(fs::path(folder + L"\\the user's notes.txt"), std::ios::binary) << "the user's own"; }
    const snapshot::Snapshot snapshotA = InstallSnapshot(run);
    const snapshot::Snapshot driveA = InstallSnapshot(run, drive + L"\\");
    const auto filesA = ReadTree(folder);
    const DWORD serviceStateA = ServiceState();
    ASSERT_TRUE(ServiceInstalled());

    ULARGE_INTEGER available{}, total{}, free{};
    ASSERT_TRUE(GetDiskFreeSpaceExW((drive + L"\\").c_str(), &available, &total, &free));
    const ULONGLONG room = 1536 * 1024;
    ASSERT_GT(available.QuadPart, room + 7 * 1024 * 1024) << "the drive is too small for version B";
    const std::wstring filler = drive + L"\\filler.bin";
    ASSERT_TRUE(WriteFiller(filler, available.QuadPart - room));

    auto full = run.Install(kUpgradeInstaller, inFolder);
    ASSERT_TRUE(full.started);
    EXPECT_FALSE(full.timedOut);
    EXPECT_EQ(full.exitCode, static_cast<DWORD>(platform::kExitDiskFull));
    EXPECT_TRUE(HasLineStarting(full, L"ky Fun:Extract7zToFolder, Description:entry " + folder));
    EXPECT_TRUE(debugrun::HasLine(full, L"ky install journal: rolled back"));
    fs::remove(filler);
    EXPECT_FALSE(fs::exists(backup)) << "the backup folder is left";
    EXPECT_TRUE(WaitForShellExtensions());
    EXPECT_TRUE(ReadTree(folder) == filesA) << "the install folder differs from version A's";
    auto difference = snapshot::Difference(snapshotA, InstallSnapshot(run));
    EXPECT_TRUE(difference.empty()) << Joined(difference);
    difference = snapshot::Difference(driveA, InstallSnapshot(run, drive + L"\\"));
    EXPECT_TRUE(difference.empty()) << Joined(difference);
    EXPECT_EQ(ServiceState(), serviceStateA);
    EXPECT_EQ(RegString(HKEY_LOCAL_MACHINE, kUninstallKey, L"DisplayVersion"), std::wstring(L"1.0.0.48"));

    auto b = run.Install(kUpgradeInstaller, inFolder);
    EXPECT_EQ(b.exitCode, static_cast<DWORD>(platform::kExitOk));
    EXPECT_TRUE(debugrun::HasLine(b, L"ky install journal: committed"));
    EXPECT_FALSE(fs::exists(backup));
    auto filesB = ReadTree(folder);
    EXPECT_EQ(filesB[L"docs\\only-in-b.txt"], "Only version B has this file.\r\n");
    EXPECT_EQ(filesB[L"the user's notes.txt"], "the user's own");
    EXPECT_EQ(RegString(HKEY_LOCAL_MACHINE, kUninstallKey, L"DisplayVersion"), std::wstring(L"1.0.0.49"));
    RemoveProductTraces();
    std::error_code ignored;
    fs::remove_all(base, ignored);
}

}  // namespace
