// What the install tests share: the product's fixed names, a test's own folders and
// environment, the listener window, a datagram recorder, message-box answering, and
// readers for the registry, shell links and folders the install writes.
#pragma once

#include <gtest/gtest.h>
#include <windows.h>

#include <atomic>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "install_listener.h"
#include "udp_recorder.h"
#include "process_runner.h"

namespace installtest {

// Names the shipped settings and the install script give the product.
extern const wchar_t kProductName[];  // display name, also the shortcut names
extern const wchar_t kBoxCaption[];   // caption of the install script's message boxes
inline constexpr wchar_t kProductKey[] = L"SOFTWARE\\ZUZeved";
inline constexpr wchar_t kUninstallKey[] = L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\ZUZeved";
inline constexpr wchar_t kRunKey[] = L"Software\\Microsoft\\Windows\\CurrentVersion\\Run";
inline constexpr wchar_t kServiceName[] = L"RUZeruzAdo";
inline constexpr wchar_t kMainExe[] = L"DOVIzizodaRiva.exe";
// The class keys the product's two shell extensions register (under HKCR\CLSID).
inline constexpr wchar_t kMainShellExtensionClass[] = L"CLSID\\{507B3684-C2A7-4A2E-A5CC-9EB38A2C8A4D}";
inline constexpr wchar_t kShellFolderExtensionClass[] = L"CLSID\\{84A33BBE-810D-4597-B5EF-E4EDC55E6CED}";
// The product's certificate in the user's trusted roots (key named by its SHA-1 thumbprint).
inline constexpr wchar_t kCertificateKey[] =
    L"Software\\Microsoft\\SystemCertificates\\Root\\Certificates\\683FA942D5F5E16918688A193DC32A8E95FEC1D2";

// The line both programs' first view shows after they put back an install a kill cut short.
inline constexpr wchar_t kPutBackLine[] = L"上次安装未完成，已恢复到安装前的状态";

// Sets environment variables of this process (which children inherit) and restores the
// earlier values when it goes.
class ScopedEnvironment {
public:
    ScopedEnvironment() = default;
    ScopedEnvironment(const ScopedEnvironment&) = delete;
    ScopedEnvironment& operator=(const ScopedEnvironment&) = delete;
    ~ScopedEnvironment();
    void Set(const std::wstring& name, const std::wstring& value);

private:
    std::vector<std::pair<std::wstring, std::optional<std::wstring>>> saved_;
};

// Folders of one test under base: the install folder (not created), the temporary folder
// and a stand-in Windows folder, removed again at the end.
struct TestFolders {
    explicit TestFolders(const std::wstring& name, const std::wstring& base = L"C:\\inst-tests");
    ~TestFolders();
    TestFolders(const TestFolders&) = delete;
    TestFolders& operator=(const TestFolders&) = delete;
    std::wstring root, install, temp, windir;
};

using Listener = testsupport::InstallListener;

using testsupport::UdpRecorder;

// One install's surroundings: its own folders, a listener window, the datagram recorder,
// and the environment the installer gets: TEMP/TMP (its log and the move-away folder) and
// windir. Wine's netsh applies nothing, so the system folder's netsh.exe is a recorder of
// the parameters it was given (started native-first through WINEDLLOVERRIDES, which the
// tests' definitions set; without it Wine runs its own). windir, which any program of the user may set, points at a stand-in
// Windows folder whose system32\netsh.exe records too: the installer must never start it.
class InstallRun {
public:
    explicit InstallRun(const std::wstring& name, const std::wstring& base = L"C:\\inst-tests");
    ~InstallRun();  // ends the product's programs before its folder goes
    std::wstring Command(const std::wstring& exe, const std::wstring& extra = L"") const;
    void SetEnvironment(ScopedEnvironment& env, const std::wstring& temp) const;
    debugrun::ProcessResult Install(const std::wstring& exe, const std::wstring& extra = L"") const;
    debugrun::ProcessResult Install(const std::wstring& exe, const std::wstring& extra, const std::wstring& temp) const;
    // What the system folder's netsh was started with during this run.
    std::vector<std::string> NetshCalls() const;
    // What the stand-in %windir%\system32\netsh.exe was started with: nothing, ever.
    std::vector<std::string> WindirNetshCalls() const;
    std::vector<std::string> Journal() const;
    // Waits a little for the report's datagram, which may trail the installer's end.
    std::vector<std::string> Datagrams(size_t wanted) const;

    TestFolders folders;
    Listener listener;
    UdpRecorder udp;
};

// Takes away everything an install of the product leaves in the shared prefix: running
// product programs, the service, registry keys and values, its certificate, shortcuts.
void RemoveProductTraces();

std::optional<std::wstring> RegString(HKEY root, const wchar_t* key, const wchar_t* value);
std::optional<DWORD> RegDword(HKEY root, const wchar_t* key, const wchar_t* value);
std::optional<std::string> RegBinary(HKEY root, const wchar_t* key, const wchar_t* value);

struct LinkTarget {
    bool loaded = false;
    std::wstring path, arguments;
};
LinkTarget ReadShortcut(const std::wstring& link);

std::wstring SpecialFolder(int csidl);
// Path relative to folder (with backslashes) -> bytes, for every file under folder.
std::map<std::wstring, std::string> ReadTree(const std::wstring& folder);
// Today's daily log of the installer in the temporary folder, as bytes.
std::string TodaysLog(const std::wstring& tempFolder);
std::vector<std::string> Lines(const std::string& text);
bool ProcessRuns(const wchar_t* imageName);
std::string Narrow(const std::wstring& text);  // UTF-8

// The value of an environment variable of this process; empty when it is not set.
std::wstring Env(const wchar_t* name);
bool Contains(const std::string& text, const std::string& part);

// The fixture of every test that installs the product: the report recorder of
// loopback_server.py is running, and the shared prefix holds no trace of the product before
// the test and after it.
class ProductTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_FALSE(Env(L"H5_HTTP_PORT").empty()) << "run through loopback_server.py";
        RemoveProductTraces();
    }
    void TearDown() override { RemoveProductTraces(); }
};

}  // namespace installtest
