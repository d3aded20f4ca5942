// Whole installs of the sample product by the shipped install script, silent, under Wine:
// what a first install leaves in place, an install over an earlier one, and the two ways
// an install ends early. Run by loopback_server.py, whose HTTP recorder receives the
// install report; the report's datagram goes to a recorder in this program.
#include <gtest/gtest.h>

#include <windows.h>
#include <oleacc.h>
#include <shlobj.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <variant>
#include <vector>

#include "error_box.h"
#include "install_test_paths.h"
#include "install_test_support.h"
#include "installer_window.h"
#include "module_resources.h"
#include "platform/exit_codes.h"
#include "platform/unique_resource.h"
#include "test_files.h"
#include "wait_until.h"

namespace fs = std::filesystem;
using namespace installtest;

namespace {

const std::wstring kInstaller = testsupport::BesideTestProgram(L"install_test_setup.exe");
const std::wstring kInstallerNoStats = testsupport::BesideTestProgram(L"install_test_setup_no_rnstat.exe");
const std::string kVersion = "1.0.0.48";

std::string Today() {
    SYSTEMTIME now;
    GetLocalTime(&now);
    char text[16];
    snprintf(text, sizeof text, "%04d%02d%02d", now.wYear, now.wMonth, now.wDay);
    return text;
}

void RemoveFile(const std::wstring& path) {
    std::error_code ignored;
    fs::remove(path, ignored);
}

std::string ReportJson(int kind, int unionId) {
    return "{\"kind\":" + std::to_string(kind) + ",\"unionid\":" + std::to_string(unionId) +
           ",\"appid\":163,\"level\":2,\"version\":\"" + kVersion + "\"}";
}

// The HTTP request the recorder stored for the install report: request line, headers, body.
std::string RecordedReport() {
    return testsupport::ReadWholeFile(Env(L"H5_HTTP_RECORDS") + L"\\InstallStat.txt");
}

std::vector<std::string> ExpectedJournal(const InstallRun& run, int kind, int unionId) {
    return {
        "stat_unionid\t" + std::to_string(unionId),
        "stat_appid\t163",
        "stat_level\t2",
        "stat_version_ex\t1\t0\t0\t48",
        "stat_install_addr\t127.0.0.1\t" + std::to_string(run.udp.port()),
        "stat_init",
        "stat_install\t" + std::to_string(kind),
        "stat_http_post\thttp://127.0.0.1:" + Narrow(Env(L"H5_HTTP_PORT")) + "/api/InstallStat\t(null)\t0\t1",
        "stat_close\t50",
    };
}

// The staged payload as the install folder must hold it: the certificate is imported and
// then deleted by the install.
std::map<std::wstring, std::string> PayloadAsInstalled(const std::wstring& payloadDir) {
    auto files = ReadTree(payloadDir);
    files.erase(L"http.cer");
    return files;
}

void ExpectPayloadInPlace(const std::wstring& payloadDir, const std::wstring& installDir) {
    auto installed = ReadTree(installDir);
    auto payload = PayloadAsInstalled(payloadDir);
    ASSERT_FALSE(payload.empty());
    for (const auto& [name, bytes] : payload) {
        auto it = installed.find(name);
        ASSERT_NE(it, installed.end()) << Narrow(name) << " missing";
        EXPECT_TRUE(it->second == bytes) << Narrow(name) << " differs from the payload";
    }
    EXPECT_EQ(installed.count(L"http.cer"), 0u) << "the certificate is deleted after its import";
}

using Data = std::variant<std::wstring, DWORD, std::string>;
struct RegRow {
    HKEY root;
    const wchar_t* key;
    const wchar_t* value;
    Data data;
};

void ExpectRegistry(const std::vector<RegRow>& rows) {
    for (const RegRow& row : rows) {
        std::string where = Narrow(std::wstring(row.root == HKEY_LOCAL_MACHINE ? L"HKLM\\" : L"HKCU\\") + row.key +
                                   L" " + row.value);
        if (auto* text = std::get_if<std::wstring>(&row.data))
            EXPECT_EQ(RegString(row.root, row.key, row.value), *text) << where;
        else if (auto* number = std::get_if<DWORD>(&row.data))
            EXPECT_EQ(RegDword(row.root, row.key, row.value), *number) << where;
        else
            EXPECT_EQ(RegBinary(row.root, row.key, row.value), std::get<std::string>(row.data)) << where;
    }
}

// The 23 values of a first install into folder, in the order the script writes them.
std::vector<RegRow> FirstInstallRows(const std::wstring& folder) {
    const std::string date = Today();
    const std::wstring today(date.begin(), date.end());
    // 111142715 bytes / 1024 = 108537.8; the host rounds numbers to the nearest integer.
    const DWORD estimatedSize = 108538;
    const std::string oneZeroByte(1, '\0');
    return {
        {HKEY_LOCAL_MACHINE, kProductKey, L"AppPath", folder},
        {HKEY_LOCAL_MACHINE, kProductKey, L"UnionId", DWORD{26300}},
        {HKEY_LOCAL_MACHINE, kProductKey, L"OEMUnionId", DWORD{13000}},
        {HKEY_LOCAL_MACHINE, kProductKey, L"OemID", DWORD{1}},
        {HKEY_LOCAL_MACHINE, kProductKey, L"UserID", oneZeroByte},
        {HKEY_CURRENT_USER, kProductKey, L"AppPath", folder},
        {HKEY_CURRENT_USER, kProductKey, L"UnionId", DWORD{26300}},
        {HKEY_CURRENT_USER, kProductKey, L"OEMUnionId", DWORD{13000}},
        {HKEY_CURRENT_USER, kProductKey, L"OemID", DWORD{1}},
        {HKEY_CURRENT_USER, kProductKey, L"UserID", oneZeroByte},
        {HKEY_CURRENT_USER, kProductKey, L"DisplayVersion", std::wstring(L"1.0.0.48")},
        {HKEY_CURRENT_USER, kProductKey, L"Version", DWORD{100000048}},
        {HKEY_LOCAL_MACHINE, kUninstallKey, L"DisplayIcon", folder + L"\\" + kMainExe},
        {HKEY_LOCAL_MACHINE, kUninstallKey, L"DisplayName", std::wstring(kProductName)},
        {HKEY_LOCAL_MACHINE, kUninstallKey, L"DisplayVersion", std::wstring(L"1.0.0.48")},
        {HKEY_LOCAL_MACHINE, kUninstallKey, L"EstimatedSize", estimatedSize},
        {HKEY_LOCAL_MACHINE, kUninstallKey, L"NoModify", DWORD{1}},
        {HKEY_LOCAL_MACHINE, kUninstallKey, L"NoRepair", DWORD{1}},
        {HKEY_LOCAL_MACHINE, kUninstallKey, L"Publisher", std::wstring(L"Example Co.")},
        {HKEY_LOCAL_MACHINE, kUninstallKey, L"UninstallString", L"\"" + folder + L"\\Uninstall.exe\""},
        {HKEY_LOCAL_MACHINE, kUninstallKey, L"QuietUninstallString",
         L"\"" + folder + L"\\Uninstall.exe\" /Unattended"},
        {HKEY_LOCAL_MACHINE, kUninstallKey, L"InstallLocation", folder},
        {HKEY_LOCAL_MACHINE, kUninstallKey, L"InstallDate", today},
        // Written by the install steps after the list.
        {HKEY_CURRENT_USER, kRunKey, L"ZUZeved", folder + L"\\DOVIzizodaRiva.exe /auto"},
        {HKEY_CURRENT_USER, kProductKey, L"StartMenuShortcutChk", DWORD{1}},
    };
}

bool SamePath(const std::wstring& a, const std::wstring& b) { return _wcsicmp(a.c_str(), b.c_str()) == 0; }

void ExpectShortcut(const std::wstring& link, const std::wstring& target, const std::wstring& arguments) {
    LinkTarget read = ReadShortcut(link);
    ASSERT_TRUE(read.loaded) << Narrow(link);
    EXPECT_TRUE(SamePath(read.path, target)) << Narrow(link) << " -> " << Narrow(read.path);
    EXPECT_EQ(read.arguments, arguments) << Narrow(link);
}

std::wstring ServiceProgram() {
    platform::UniqueServiceHandle manager(OpenSCManagerW(nullptr, nullptr, SC_MANAGER_CONNECT));
    if (!manager) return L"";
    std::wstring program;
    if (platform::UniqueServiceHandle service{OpenServiceW(manager.get(), kServiceName, SERVICE_QUERY_CONFIG)}) {
        DWORD needed = 0;
        QueryServiceConfigW(service.get(), nullptr, 0, &needed);
        std::vector<BYTE> buffer(needed);
        auto* config = reinterpret_cast<QUERY_SERVICE_CONFIGW*>(buffer.data());
        if (needed && QueryServiceConfigW(service.get(), config, needed, &needed)) program = config->lpBinaryPathName;
    }
    return program;
}

bool HasDebugLine(const debugrun::ProcessResult& result, const std::wstring& line) {
    return std::find(result.debugLines.begin(), result.debugLines.end(), line) != result.debugLines.end();
}

// The report recorder's file starts empty for each test.
class ProductInstallTest : public ProductTest {
protected:
    void SetUp() override {
        ProductTest::SetUp();
        RemoveFile(Env(L"H5_HTTP_RECORDS") + L"\\InstallStat.txt");
    }
};
using SilentInstall = ProductInstallTest;
using FailedInstall = ProductInstallTest;
using Offline = ProductInstallTest;
using WindowedInstall = ProductInstallTest;

// The two scripts the product's uninstaller reads, as the installer carries them.
void ExpectUninstallerData(const std::wstring& installer, const std::wstring& folder) {
    auto settings = testsupport::ReadModuleResource(installer, L"LUA", L"GLOBAL_VAR.LUAC");
    auto uninstall = testsupport::ReadModuleResource(installer, L"LUA", L"UNINSTSCRIPT.LUAC");
    ASSERT_TRUE(settings && uninstall);
    EXPECT_TRUE(testsupport::ReadWholeFile(folder + L"\\Uninst.dar0") == *settings);
    EXPECT_TRUE(testsupport::ReadWholeFile(folder + L"\\Uninst.dar1") == *uninstall);
}

void ExpectShortcuts(const std::wstring& folder) {
    const std::wstring menu = SpecialFolder(CSIDL_COMMON_PROGRAMS) + L"\\" + kProductName;
    ExpectShortcut(menu + L"\\" + kProductName + L".lnk", folder + L"\\" + kMainExe, L"/menu");
    ExpectShortcut(menu + L"\\卸载" + kProductName + L".lnk", folder + L"\\Uninstall.exe", L"");
    ExpectShortcut(SpecialFolder(CSIDL_DESKTOPDIRECTORY) + L"\\" + kProductName + L".lnk", folder + L"\\" + kMainExe,
                   L"");
}

// The shell extensions of 64-bit Windows (this installer is 64-bit, so it is not WOW64,
// yet Windows is), registered by regsvr32, which the install does not wait for.
void ExpectShellExtensionsOf64BitWindows(const std::wstring& folder) {
    const std::wstring server32 = L"\\InprocServer32";
    for (const auto& [key, dll] : {std::pair{kMainShellExtensionClass, L"\\ZAzediRorEreru64.dll"},
                                   std::pair{kShellFolderExtensionClass, L"\\shell\\VizivAzare.dll"}}) {
        std::optional<std::wstring> server;
        testsupport::WaitUntil([&] {
            server = RegString(HKEY_CLASSES_ROOT, (std::wstring(key) + server32).c_str(), nullptr);
            return server.has_value();
        }, 10000, 50);
        EXPECT_TRUE(server && SamePath(*server, folder + dll)) << Narrow(key) << ": " << Narrow(server.value_or(L"none"));
    }
}

// The search service, registered by the product's service program.
void ExpectService(const std::wstring& folder) {
    std::wstring service = ServiceProgram();
    std::wstring expectedProgram = folder + L"\\revoredid.exe";
    for (std::wstring* text : {&service, &expectedProgram})
        std::transform(text->begin(), text->end(), text->begin(), towlower);
    EXPECT_NE(service.find(expectedProgram), std::wstring::npos) << Narrow(service);
}

// Firewall rules: the system folder's netsh started three times, waited for, with these
// parameters; the one %windir% names (which any program of the user may set) never.
void ExpectFirewallRules(const InstallRun& run) {
    EXPECT_TRUE(run.WindirNetshCalls().empty()) << "netsh was started through %windir%";
    const std::string program = Narrow(run.folders.install) + "\\ZUZeved.exe";
    EXPECT_EQ(run.NetshCalls(), (std::vector<std::string>{
        "advfirewall firewall delete rule name=\"ZUZeved\"",
        "advfirewall firewall add rule name=\"ZUZeved\" dir=in program=\"" + program + "\" action=allow",
        "advfirewall firewall add rule name=\"ZUZeved\" dir=out program=\"" + program + "\" action=allow",
    }));
}

// The install report: the statistics library's calls, its datagram (the run's
// datagramNumber-th) and its HTTP post.
void ExpectReport(const InstallRun& run, int kind, int unionId, size_t datagramNumber) {
    EXPECT_EQ(run.Journal(), ExpectedJournal(run, kind, unionId));
    auto datagrams = run.Datagrams(datagramNumber);
    ASSERT_EQ(datagrams.size(), datagramNumber);
    EXPECT_EQ(datagrams.back(), ReportJson(kind, unionId));
    std::string request = RecordedReport();
    EXPECT_EQ(request.rfind("POST /api/InstallStat HTTP/1.1\r\n", 0), 0u) << request;
    EXPECT_TRUE(Contains(request, "\r\nContent-Type: application/json\r\n")) << request;
    EXPECT_TRUE(Contains(request, "\r\n\r\n" + ReportJson(kind, unionId))) << request;
}

// Everything a first install of the sample product puts in place, and its one report.
void ExpectFirstInstallInPlace(const InstallRun& run) {
    const std::wstring& folder = run.folders.install;
    ExpectPayloadInPlace(INSTALL_TEST_PAYLOAD_DIR, folder);
    ExpectUninstallerData(kInstaller, folder);
    ExpectRegistry(FirstInstallRows(folder));
    ExpectShortcuts(folder);
    ExpectShellExtensionsOf64BitWindows(folder);
    ExpectService(folder);
    ExpectFirewallRules(run);
    ExpectReport(run, 1, 26300, 1);
}

TEST_F(SilentInstall, PutsEveryPieceInPlaceAndReports) {
    InstallRun run(L"first");
    auto result = run.Install(kInstaller);
    ASSERT_TRUE(result.started);
    ASSERT_FALSE(result.timedOut);
    EXPECT_EQ(result.exitCode, static_cast<DWORD>(platform::kExitOk));
    EXPECT_EQ(run.listener.received(), 1);

    ExpectFirstInstallInPlace(run);

    // The script's own lines in the daily log of its temporary folder.
    std::string log = TodaysLog(run.folders.temp);
    for (const char* line : {"script_version:1.0.11.18", "ORVSE_OnInstall_8", "add_firewall_rule",
                             "add_firewall_rule end", "start install report info"})
        EXPECT_TRUE(Contains(log, std::string("] log:") + line + "\r\n")) << line;
    EXPECT_FALSE(Contains(log, "cover install!!!"));
    // Forced silent without a start tag: the product is not started.
    EXPECT_FALSE(ProcessRuns(kMainExe));
}

// A need for disk space that is no number asks for no space and does not stop the install:
// the product is sized at 0 in Programs and Features.
TEST_F(SilentInstall, ANeedThatIsNoNumberInstallsAndSizesTheProductAtZero) {
    InstallRun run(L"need");
    debugrun::ProcessResult result;
    {
        ScopedEnvironment env;
        env.Set(L"INSTALL_TEST_NEED_BYTES", L"lots");
        result = run.Install(kInstaller);
    }
    ASSERT_TRUE(result.started);
    ASSERT_FALSE(result.timedOut);
    EXPECT_EQ(result.exitCode, static_cast<DWORD>(platform::kExitOk));
    EXPECT_EQ(RegDword(HKEY_LOCAL_MACHINE, kUninstallKey, L"EstimatedSize"), 0u);
    EXPECT_EQ(RegString(HKEY_LOCAL_MACHINE, kProductKey, L"AppPath"), run.folders.install) << "the install went on";
}

TEST_F(SilentInstall, OverAnEarlierInstallKeepsItsChannelAndMovesLockedFilesAway) {
    InstallRun run(L"cover");
    const std::wstring& folder = run.folders.install;
    auto first = run.Install(kInstaller);
    ASSERT_EQ(first.exitCode, static_cast<DWORD>(platform::kExitOk));

    // The product runs from the first install.
    STARTUPINFOW startup = {};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION product = {};
    std::wstring mainExe = folder + L"\\" + kMainExe;
    std::wstring commandLine = L"\"" + mainExe + L"\"";
    ASSERT_TRUE(CreateProcessW(mainExe.c_str(), commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr,
                               folder.c_str(), &startup, &product));
    CloseHandle(product.hThread);
    WaitForInputIdle(product.hProcess, 5000);
    ASSERT_EQ(WaitForSingleObject(product.hProcess, 0), static_cast<DWORD>(WAIT_TIMEOUT));

    // A library held like a loaded DLL: it can be renamed but not overwritten. Its bytes
    // are marked so the moved copy can be told from the new one.
    const std::wstring held = folder + L"\\func_helper.dll";
    const std::string marker = "the copy the test holds open";
    { std::ofstream(fs::path(held), std::ios::binary | std::ios::trunc) << marker; }
    HANDLE holder = CreateFileW(held.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr,
                                OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(holder, INVALID_HANDLE_VALUE);
    RemoveFile(folder + L"\\rnstat.journal");
    RemoveFile(Env(L"H5_HTTP_RECORDS") + L"\\InstallStat.txt");

    // This time under a name with the tag "@st": silent, and the product started at the end.
    const std::wstring tagged = run.folders.root + L"\\install_test_setup@st.exe";
    fs::copy_file(kInstaller, tagged);
    auto second = run.Install(tagged, L"-uid=26301");
    CloseHandle(holder);
    EXPECT_EQ(second.exitCode, static_cast<DWORD>(platform::kExitRestartRequired)) << "the held file goes at the restart";
    EXPECT_EQ(run.listener.received(), 2);
    EXPECT_EQ(WaitForSingleObject(product.hProcess, 0), static_cast<DWORD>(WAIT_OBJECT_0))
        << "the running product is ended";
    CloseHandle(product.hProcess);
    bool started = testsupport::WaitUntil([] { return ProcessRuns(kMainExe); }, 5000, 50);
    EXPECT_TRUE(started) << "the product is started again after the install";

    // The channel of the first install stays and is the one reported, as a cover install.
    for (HKEY root : {HKEY_LOCAL_MACHINE, HKEY_CURRENT_USER}) {
        EXPECT_EQ(RegDword(root, kProductKey, L"UnionId"), 26300u);
        EXPECT_EQ(RegDword(root, kProductKey, L"OEMUnionId"), 13000u);
    }
    ExpectReport(run, 3, 26300, 2);
    std::string log = TodaysLog(run.folders.temp);
    EXPECT_TRUE(Contains(log, "] log:cover install!!!\r\n"));

    // Every file replaced; the held one was renamed into the install's backup folder beside
    // the install folder, which the commit deletes (what is still held open in it, at the
    // next restart). Nothing had to go to the move-away folder (%TMP%).
    ExpectPayloadInPlace(INSTALL_TEST_PAYLOAD_DIR, folder);
    for (const auto& [name, bytes] : ReadTree(run.folders.temp))
        EXPECT_NE(name.rfind(L"JsZ", 0), 0u) << "moved away: " << Narrow(name);
    EXPECT_TRUE(debugrun::HasLine(second, L"ky install journal: committed"));
    const std::wstring backup = folder + L".backup";
    EXPECT_TRUE(!fs::exists(backup) || testsupport::DeletedAtRestart(backup)) << "the backup folder is left";
}

// With the install folder on another drive than %TMP% (Z:, the build tree, against C:), a
// file in the way held open as a loaded library is goes beside the install folder, on its
// drive: into the install's backup folder, which the commit deletes. The move-away folder
// "del_reboot" is not needed.
TEST_F(SilentInstall, OnAnotherDriveMovesLockedFilesBesideTheInstallFolder) {
    InstallRun run(L"otherdrive", testsupport::BesideTestProgram(L"inst-tests"));
    TestFolders tmpOnC(L"otherdrive-tmp");
    const std::wstring& folder = run.folders.install;
    ASSERT_EQ(folder.substr(0, 2), L"Z:");
    fs::create_directories(folder);
    const std::wstring held = folder + L"\\func_helper.dll";
    { std::ofstream(fs::path(held), std::ios::binary) << "the copy the test holds open"; }
    HANDLE holder = CreateFileW(held.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr,
                                OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(holder, INVALID_HANDLE_VALUE);
    auto result = run.Install(kInstaller, L"", tmpOnC.temp);
    CloseHandle(holder);
    // The held copy, set aside in the backup, goes at the next restart: done, restart required.
    EXPECT_EQ(result.exitCode, static_cast<DWORD>(platform::kExitRestartRequired));
    ExpectPayloadInPlace(INSTALL_TEST_PAYLOAD_DIR, folder);

    EXPECT_TRUE(debugrun::HasLine(result, L"ky install journal: begun in " + folder + L".backup"));
    EXPECT_TRUE(debugrun::HasLine(result, L"ky install journal: committed"));
    const std::wstring backup = folder + L".backup";
    EXPECT_TRUE(!fs::exists(backup) || testsupport::DeletedAtRestart(backup)) << "the backup folder is left";
    EXPECT_FALSE(fs::exists(run.folders.root + L"\\del_reboot"));
}

// Every option turned off by tags in the installer's name ("@stt": silent, no start).
TEST_F(SilentInstall, WithOptionsOffByFileNameTagsLeavesThemOut) {
    InstallRun run(L"options");
    const std::wstring& folder = run.folders.install;
    // An earlier install's start-menu folder and start-up entry.
    const std::wstring menu = SpecialFolder(CSIDL_COMMON_PROGRAMS) + L"\\" + kProductName;
    fs::create_directories(menu);
    { std::ofstream(fs::path(menu + L"\\earlier.txt")) << "earlier"; }
    HKEY key;
    ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, kRunKey, 0, nullptr, 0, KEY_SET_VALUE, nullptr, &key, nullptr),
              ERROR_SUCCESS);
    const wchar_t earlier[] = L"C:\\earlier.exe /auto";
    RegSetValueExW(key, L"ZUZeved", 0, REG_SZ, reinterpret_cast<const BYTE*>(earlier), sizeof earlier);
    RegCloseKey(key);

    const std::wstring tagged = run.folders.root + L"\\Setup@stt@smc@swc@dtc@ssc.exe";
    fs::copy_file(kInstaller, tagged);
    auto result = run.Install(tagged);
    EXPECT_EQ(result.exitCode, static_cast<DWORD>(platform::kExitOk));
    ExpectPayloadInPlace(INSTALL_TEST_PAYLOAD_DIR, folder);

    EXPECT_EQ(RegDword(HKEY_CURRENT_USER, kProductKey, L"StartMenuShortcutChk"), 0u);
    EXPECT_TRUE(fs::exists(menu + L"\\earlier.txt")) << "the earlier start-menu folder is left alone";
    EXPECT_FALSE(fs::exists(menu + L"\\" + kProductName + L".lnk"));
    EXPECT_FALSE(fs::exists(SpecialFolder(CSIDL_DESKTOPDIRECTORY) + L"\\" + kProductName + L".lnk"));
    EXPECT_FALSE(RegString(HKEY_CURRENT_USER, kRunKey, L"ZUZeved")) << "the start-up entry is removed";
    EXPECT_EQ(ServiceProgram(), L"") << "no search service";
    ExpectFirewallRules(run);
    ExpectReport(run, 1, 26300, 1);
    EXPECT_FALSE(ProcessRuns(kMainExe)) << "\"@stt\" does not start the product";
}

TEST_F(FailedInstall, MissingStatisticsLibraryEndsInTheErrorBox) {
    InstallRun run(L"nostats");
    const std::wstring& folder = run.folders.install;
    testsupport::ErrorBoxRun result;
    {
        ScopedEnvironment env;
        run.SetEnvironment(env, run.folders.temp);
        // As an update without the completion view, which starts the product itself
        // before the report.
        result = testsupport::RunAnsweringErrorBox(run.Command(kInstallerNoStats, L"/ForceUpdate"), 180000);
    }
    EXPECT_EQ(result.process.exitCode, static_cast<DWORD>(platform::kExitScriptError));
    EXPECT_NE(result.boxText.find(L"LoadLibrary " + folder + L"\\rnstat.dll failed"), std::wstring::npos)
        << Narrow(result.boxText);
    EXPECT_EQ(run.listener.received(), 0) << "the run ended in the report";

    // The report is inside the install's transaction: what the install did before it is rolled
    // back, and the product it started is ended.
    EXPECT_TRUE(Contains(TodaysLog(run.folders.temp), "] log:start install report info\r\n"));
    EXPECT_TRUE(Contains(TodaysLog(run.folders.temp), "rolled back: ")) << TodaysLog(run.folders.temp);
    EXPECT_FALSE(fs::exists(folder + L"\\" + kMainExe)) << "the payload is left";
    EXPECT_EQ(RegString(HKEY_LOCAL_MACHINE, L"SOFTWARE\\ZUZeved", L"AppPath"), std::nullopt);
    EXPECT_EQ(RegString(HKEY_CURRENT_USER, L"SOFTWARE\\ZUZeved", L"AppPath"), std::nullopt);
    bool ended = testsupport::WaitUntil([] { return !ProcessRuns(kMainExe); }, 5000, 50);
    EXPECT_TRUE(ended) << "the product the update started runs on";
}

// A payload file that cannot be written: held without any sharing, so it can neither be
// overwritten nor moved away (under Wine the shell's move reports success for a file it
// could not move, so the retry is what fails there; on Windows the move already fails).
TEST_F(FailedInstall, PayloadThatCannotBeWrittenEndsWithTheInstallFailedCode) {
    InstallRun run(L"locked");
    const std::wstring& folder = run.folders.install;
    fs::create_directories(folder);
    const std::wstring locked = folder + L"\\readme.txt";
    const std::string ours = "the test's own readme";
    { std::ofstream(fs::path(locked), std::ios::binary) << ours; }
    HANDLE holder = CreateFileW(locked.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(holder, INVALID_HANDLE_VALUE);

    testsupport::ErrorBoxRun result;
    {
        ScopedEnvironment env;
        run.SetEnvironment(env, run.folders.temp);
        result = testsupport::RunAnsweringBox(run.Command(kInstaller), kBoxCaption, 120000);
    }
    CloseHandle(holder);

    EXPECT_EQ(result.process.exitCode, static_cast<DWORD>(platform::kExitInstallFailed));
    EXPECT_EQ(result.boxText, L"释放文件时出现错误，安装程序将终止！");
    // For the right reason: creating the file failed with a sharing violation, and the
    // file is still the test's, neither replaced nor moved.
    EXPECT_TRUE(HasDebugLine(result.process, L"ky " + locked + L"  创建文件出错:32"));
    EXPECT_TRUE(HasDebugLine(result.process, L"ky Fun:Lua_UnCompress7z, Description: UnCompress failed.!\r\n"));
    EXPECT_EQ(testsupport::ReadWholeFile(locked), ours);
    // The install ended there: no listener message, nothing registered or written after.
    EXPECT_EQ(run.listener.received(), 0);
    EXPECT_FALSE(RegString(HKEY_LOCAL_MACHINE, kProductKey, L"AppPath"));
    EXPECT_FALSE(fs::exists(folder + L"\\Uninst.dar0"));
}

// Programs planted beside the installer under the names of system programs it starts (the
// download folder holds whatever else was downloaded): the system's own are started. Each
// stand-in records its start in "netsh.calls" beside itself. The "@st" tag has the product
// started through explorer at the end.
TEST_F(SilentInstall, StartsSystemProgramsFromTheSystemFolderNotBesideTheInstaller) {
    InstallRun run(L"planted");
    const std::wstring installer = run.folders.root + L"\\Setup@st.exe";
    fs::copy_file(kInstaller, installer);
    // sc.exe too: a command interpreter started there would look for "sc" in that folder
    // first.
    for (const wchar_t* name : {L"cmd.exe", L"explorer.exe", L"sc.exe", L"netsh.exe"})
        fs::copy_file(testsupport::BesideTestProgram(L"netsh_recorder.exe"), run.folders.root + L"\\" + name);
    // Started from that folder, as a double click in the shell does.
    const fs::path before = fs::current_path();
    fs::current_path(run.folders.root);
    auto result = run.Install(installer);
    fs::current_path(before);
    EXPECT_EQ(result.exitCode, static_cast<DWORD>(platform::kExitOk));
    ExpectPayloadInPlace(INSTALL_TEST_PAYLOAD_DIR, run.folders.install);
    std::string log = TodaysLog(run.folders.temp);
    EXPECT_TRUE(Contains(log, "] log:sc stop RUZeruzAdo\r\n")) << "the service commands were started";
    EXPECT_TRUE(Contains(log, "] log:sc delete RUZeruzAdo\r\n"));
    bool started = false;
    for (int i = 0; i < 100 && !started; ++i, Sleep(50)) started = ProcessRuns(kMainExe);
    EXPECT_TRUE(started) << "the product was started through explorer";
    EXPECT_FALSE(fs::exists(run.folders.root + L"\\netsh.calls"))
        << testsupport::ReadWholeFile(run.folders.root + L"\\netsh.calls");
}

// The install report's endpoints out of reach in each way an offline machine meets them: a
// port nothing listens on, a server that takes the request and never answers, a host name
// that does not resolve (a 64-character label, which the resolver refuses without asking any
// server, so no query leaves the machine). Each install completes; the time the report adds
// over a reachable endpoint is printed and must stay bounded.
TEST_F(Offline, ReportEndpointsOutOfReachDoNotHoldTheInstall) {
    const std::wstring unresolvable = std::wstring(64, L'h') + L".invalid";
    const std::wstring http = L"http://127.0.0.1:";
    struct Case {
        const char* what;
        std::wstring udpHost, postUrl;
    } cases[] = {
        {"reachable", L"127.0.0.1", http + Env(L"H5_HTTP_PORT") + L"/api/InstallStat"},
        {"refused", L"127.0.0.1", http + Env(L"H5_CLOSED_PORT") + L"/api/InstallStat"},
        {"silent", L"127.0.0.1", http + Env(L"H5_HTTP_PORT") + L"/api/silent"},
        {"unresolvable", unresolvable, L"http://" + unresolvable + L"/api/InstallStat"},
    };
    ULONGLONG reachableMs = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        RemoveProductTraces();
        InstallRun run(std::wstring(L"offline-") + std::wstring(c.what, c.what + strlen(c.what)));
        ScopedEnvironment endpoints;
        endpoints.Set(L"INSTALL_TEST_UDP_HOST", c.udpHost);
        endpoints.Set(L"INSTALL_TEST_POST_URL", c.postUrl);
        ULONGLONG start = GetTickCount64();
        auto result = run.Install(kInstaller);
        ULONGLONG elapsed = GetTickCount64() - start;
        EXPECT_FALSE(result.timedOut);
        EXPECT_EQ(result.exitCode, static_cast<DWORD>(platform::kExitOk));
        EXPECT_EQ(run.listener.received(), 1);
        ExpectPayloadInPlace(INSTALL_TEST_PAYLOAD_DIR, run.folders.install);
        EXPECT_EQ(RegString(HKEY_LOCAL_MACHINE, kProductKey, L"AppPath"), run.folders.install);
        // The report ran to its end: the library was closed after the post.
        std::vector<std::string> journal = run.Journal();
        EXPECT_TRUE(!journal.empty() && journal.back() == "stat_close\t50") << c.what;
        if (reachableMs == 0) reachableMs = elapsed;
        long long added = static_cast<long long>(elapsed) - static_cast<long long>(reachableMs);
        printf("report endpoint %-12s install %6llu ms, %+6lld ms against a reachable one\n", c.what, elapsed, added);
        EXPECT_LT(added, 15000) << "the report held the install";
    }
}

// The same install through the installer's window, as a user does it: a start without
// arguments shows the first view and installs nothing; the folder goes into the path box, the
// install button starts the install, the completion view's start button starts the product.
// Everything the silent install puts in place is there, and the caller is told once.
TEST_F(WindowedInstall, FromTheFirstViewToTheStartButton) {
    CoInitialize(nullptr);
    InstallRun run(L"windowed");
    const std::wstring& folder = run.folders.install;
    ScopedEnvironment env;
    run.SetEnvironment(env, run.folders.temp);
    {
        windowtest::InstallerRun installer(L"\"" + kInstaller + L"\" " + run.listener.Argument());
        ASSERT_NE(installer.WaitForWindow(), nullptr);
        ASSERT_TRUE(installer.WaitFor(ROLE_SYSTEM_PUSHBUTTON, L"快速安装"));
        EXPECT_FALSE(fs::exists(folder));
        EXPECT_EQ(run.listener.received(), 0);

        ASSERT_TRUE(installer.SetPath(folder));
        ASSERT_TRUE(installer.Press(ROLE_SYSTEM_PUSHBUTTON, L"快速安装"));
        ASSERT_TRUE(installer.WaitFor(ROLE_SYSTEM_PUSHBUTTON, L"立即体验", {}, 150000)) << "the completion view";
        EXPECT_EQ(run.listener.received(), 1);
        EXPECT_TRUE(run.listener.allZero());
        EXPECT_FALSE(ProcessRuns(kMainExe)) << "not before the start button";

        ASSERT_TRUE(installer.Press(ROLE_SYSTEM_PUSHBUTTON, L"立即体验"));
        ASSERT_TRUE(installer.Finished(30000));
        const auto& result = installer.Result();
        EXPECT_EQ(result.exitCode, static_cast<DWORD>(platform::kExitOk));
        EXPECT_TRUE(HasDebugLine(result, L"ky ProcessLauncherExplorerLevel~!\r\n"));
    }
    bool started = testsupport::WaitUntil([] { return ProcessRuns(kMainExe); }, 5000, 50);
    EXPECT_TRUE(started) << "the start button started the product";
    EXPECT_EQ(run.listener.received(), 1);

    ExpectFirstInstallInPlace(run);
    CoUninitialize();
}

}  // namespace
