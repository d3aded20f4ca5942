// What a program without administrator rights may change before or while the elevated
// installer and uninstaller run, and what they must not let it decide: real silent installs
// and uninstalls of the product under Wine, each with the "attacker's" step done by the test.
// Run by loopback_server.py, like the other install tests.
#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "error_box.h"
#include "install_test_paths.h"
#include "install_test_support.h"
#include "platform/exit_codes.h"
#include "process_wait.h"
#include "test_files.h"

namespace fs = std::filesystem;
using namespace installtest;

namespace {

const std::wstring kInstaller = testsupport::BesideTestProgram(L"install_test_setup.exe");

// A value of HKCU\Environment, which every program of the user may write and Windows puts
// into the environment of each program it starts; the earlier value comes back at the end.
class UserEnvironmentValue {
public:
    UserEnvironmentValue(const wchar_t* name, const std::wstring& value) : name_(name) {
        RegCreateKeyExW(HKEY_CURRENT_USER, L"Environment", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key_, nullptr);
        DWORD size = 0;
        if (RegQueryValueExW(key_, name, nullptr, &type_, nullptr, &size) == ERROR_SUCCESS) {
            saved_.resize(size);
            RegQueryValueExW(key_, name, nullptr, &type_, saved_.data(), &size);
            had_ = true;
        }
        RegSetValueExW(key_, name, 0, REG_EXPAND_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                       static_cast<DWORD>((value.size() + 1) * sizeof(wchar_t)));
    }
    ~UserEnvironmentValue() {
        if (had_) RegSetValueExW(key_, name_, 0, type_, saved_.data(), static_cast<DWORD>(saved_.size()));
        else RegDeleteValueW(key_, name_);
        RegCloseKey(key_);
    }
    UserEnvironmentValue(const UserEnvironmentValue&) = delete;
    UserEnvironmentValue& operator=(const UserEnvironmentValue&) = delete;

private:
    const wchar_t* name_;
    HKEY key_ = nullptr;
    DWORD type_ = REG_SZ;
    std::vector<BYTE> saved_;
    bool had_ = false;
};

// Where in the installer's file its payload resource (type "_7Z") lies, and how long it is.
struct ResourceSpan {
    size_t offset = 0, size = 0;
};

ResourceSpan PayloadSpan(const std::wstring& installer, const std::string& fileBytes) {
    ResourceSpan span;
    HMODULE image = LoadLibraryExW(installer.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
    if (!image) return span;
    HRSRC found = FindResourceW(image, L"APP.7Z", L"_7Z");
    if (found) {
        const char* data = static_cast<const char*>(LockResource(LoadResource(image, found)));
        size_t size = SizeofResource(image, found);
        if (data && size > 64 * 1024) {
            auto at = std::search(fileBytes.begin(), fileBytes.end(), data, data + 4096);
            if (at != fileBytes.end()) span = {static_cast<size_t>(at - fileBytes.begin()), size};
        }
    }
    FreeLibrary(image);
    return span;
}

using ElevationBoundary = ProductTest;

// windir set by the user, in HKCU\Environment and so in the installer's environment, to a
// folder whose system32\netsh.exe records what it is started with: the install's three
// firewall calls and the uninstall's one reach the system's netsh, never that one.
TEST_F(ElevationBoundary, WindirSetByTheUserNeverChoosesTheNetshThatRuns) {
    InstallRun run(L"windir");
    UserEnvironmentValue windir(L"windir", run.folders.windir);
    auto result = run.Install(kInstaller);  // windir in its environment too (InstallRun)
    ASSERT_TRUE(result.started);
    ASSERT_EQ(result.exitCode, static_cast<DWORD>(platform::kExitOk));
    EXPECT_EQ(run.NetshCalls().size(), 3u) << "the firewall rules went through the system's netsh";
    // An installer left alone reads its payload from its own file, not from memory.
    for (const std::wstring& line : result.debugLines)
        EXPECT_EQ(line.find(L"Payload read from the loaded image"), std::wstring::npos);
    EXPECT_TRUE(run.WindirNetshCalls().empty()) << "netsh was started through %windir%";

    {
        ScopedEnvironment env;
        run.SetEnvironment(env, run.folders.temp);
        auto uninstall = debugrun::RunAndCapture(L"\"" + run.folders.install + L"\\Uninstall.exe\" /Silent", 60000);
        ASSERT_TRUE(uninstall.started);
        EXPECT_TRUE(snapshot::WaitForProcessesNamed(L"Uninstall.exe", 120000)) << "the uninstaller's copy did not end";
        EXPECT_EQ(uninstall.exitCode, static_cast<DWORD>(platform::kExitOk));
    }
    auto calls = run.NetshCalls();
    ASSERT_EQ(calls.size(), 4u);
    EXPECT_EQ(calls.back(), "advfirewall firewall delete rule name=\"ZUZeved\"");
    EXPECT_TRUE(run.WindirNetshCalls().empty()) << "the uninstall started netsh through %windir%";
}

// The installer's file renamed away while it runs, and another file put at its path, right
// before the payload is unpacked (the debug line that names the payload): a file whose
// payload resource keeps its first and last 8 KiB but has other bytes in between. The
// install reads only the bytes of its own image: it completes with the real payload.
TEST_F(ElevationBoundary, TheInstallersFileReplacedWhileItRunsNeverGivesThePayload) {
    InstallRun run(L"swapped");
    const std::wstring installer = run.folders.root + L"\\Setup.exe";
    fs::copy_file(kInstaller, installer);
    std::string planted = testsupport::ReadWholeFile(installer);
    ResourceSpan span = PayloadSpan(installer, planted);
    ASSERT_GT(span.size, 0u) << "the payload resource was not found in the file";
    for (size_t i = span.offset + 8192; i < span.offset + span.size - 8192; ++i) planted[i] ^= 0x5A;

    bool swapped = false, stepped = false;
    debugrun::ProcessResult result;
    {
        ScopedEnvironment env;
        run.SetEnvironment(env, run.folders.temp);
        result = debugrun::RunWithStepAt(
            run.Command(installer), L"UnCompress App.7z to",
            [&](const std::wstring&) {
                stepped = true;
                swapped = MoveFileW(installer.c_str(), (run.folders.root + L"\\Setup-moved.exe").c_str()) != FALSE;
                std::ofstream(fs::path(installer), std::ios::binary) << planted;
            },
            180000);
    }
    ASSERT_TRUE(stepped) << "the line before the extraction never came";
    ASSERT_TRUE(swapped) << "the running installer's file could not be renamed (error " << GetLastError() << ")";
    ASSERT_EQ(testsupport::ReadWholeFile(installer), planted) << "the planted file is in place";
    EXPECT_EQ(result.exitCode, static_cast<DWORD>(platform::kExitOk));
    EXPECT_TRUE(debugrun::HasLine(result, L"ky Payload read from the loaded image: its file is not proven the image's own\r\n"));
    auto installed = ReadTree(run.folders.install);
    auto payload = ReadTree(INSTALL_TEST_PAYLOAD_DIR);
    payload.erase(L"http.cer");  // imported, then deleted by the install
    ASSERT_FALSE(payload.empty());
    for (const auto& [name, bytes] : payload) {
        auto it = installed.find(name);
        ASSERT_NE(it, installed.end()) << Narrow(name) << " missing";
        EXPECT_TRUE(it->second == bytes) << Narrow(name) << " is not the payload's";
    }
}

}  // namespace
