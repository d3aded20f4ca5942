// revoredid.exe under Wine's service control manager: "--install" creates and starts the
// service "RUZeruzAdo" (or moves an existing one to the program it runs from), the SCM runs
// it until stopped, "--uninstall" stops and deletes it.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <vector>

#include "child_process.h"
#include "platform/unique_resource.h"
#include "product_paths.h"
#include "wait_until.h"

namespace {


// The name under which the tests ask the service control manager; it must equal the one
// revoredid.exe registers.
const wchar_t kService[] = L"RUZeruzAdo";
const wchar_t kProgram[] = PRODUCT_DIR L"\\revoredid.exe";

// A snapshot of the registration and the running state. The defaults are what a test sees when the
// service is not installed.
struct ServiceState {
    bool exists = false;
    std::wstring binaryPath;
    DWORD startType = 0, serviceType = 0, state = 0, pid = 0;
};

// Opens and closes its own handles on each call, so the result is always current. Keeping no
// handle matters after "--uninstall": Windows keeps a deleted service in its database until the
// last handle to it is closed.
ServiceState Query() {
    ServiceState s;
    platform::UniqueServiceHandle scm(OpenSCManagerW(nullptr, nullptr, SC_MANAGER_CONNECT));
    platform::UniqueServiceHandle svc(scm ? OpenServiceW(scm.get(), kService, SERVICE_QUERY_CONFIG | SERVICE_QUERY_STATUS) : nullptr);
    if (!svc) return s;
    s.exists = true;
    DWORD needed = 0;
    // The first call fails by design and only reports the size needed, since the structure is
    // followed by strings of variable length.
    QueryServiceConfigW(svc.get(), nullptr, 0, &needed);
    std::vector<BYTE> buffer(needed);
    auto* config = reinterpret_cast<QUERY_SERVICE_CONFIGW*>(buffer.data());
    if (QueryServiceConfigW(svc.get(), config, needed, &needed)) {
        // Copied into the result, because the pointer leads into buffer, which ends with this
        // function.
        s.binaryPath = config->lpBinaryPathName;
        s.startType = config->dwStartType;
        s.serviceType = config->dwServiceType;
    }
    // The extended query is used because the plain SERVICE_STATUS has no process id.
    SERVICE_STATUS_PROCESS status{};
    if (QueryServiceStatusEx(svc.get(), SC_STATUS_PROCESS_INFO, reinterpret_cast<BYTE*>(&status), sizeof status,
                             &needed)) {
        s.state = status.dwCurrentState;
        s.pid = status.dwProcessId;
    }
    return s;
}

// Full path of the program behind a process id, or an empty string if the process cannot be opened
// or queried. The limited access right is enough for this query.
std::wstring ImageOf(DWORD pid) {
    platform::UniqueHandle process(OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, pid));
    wchar_t path[MAX_PATH] = {};
    DWORD size = MAX_PATH;
    if (!process || !QueryFullProcessImageNameW(process.get(), 0, path, &size)) return L"";
    return path;
}

// Stops the service without the program's own "--uninstall", so it stays registered. Returns true
// only once the stopped state has been seen.
bool StopBySCM() {
    platform::UniqueServiceHandle scm(OpenSCManagerW(nullptr, nullptr, SC_MANAGER_CONNECT));
    platform::UniqueServiceHandle svc(scm ? OpenServiceW(scm.get(), kService, SERVICE_STOP | SERVICE_QUERY_STATUS) : nullptr);
    // ControlService may return while the service is still stopping, hence the wait afterwards.
    SERVICE_STATUS status{};
    if (!svc || !ControlService(svc.get(), SERVICE_CONTROL_STOP, &status)) return false;
    return testsupport::WaitUntil([] { return Query().state == SERVICE_STOPPED; }, 10000, 50);
}

// The service is machine-wide state, so each test removes it before and after itself. The first
// removal clears what an aborted run left; the exit codes are ignored because there may be nothing
// to remove.
class SearchService : public testing::Test {
protected:
    void SetUp() override { producttest::Run(kProgram, L"--uninstall"); }
    void TearDown() override { producttest::Run(kProgram, L"--uninstall"); }
};

TEST_F(SearchService, InstallsStartsStopsAndDeletesTheService) {
    ASSERT_FALSE(Query().exists);
    EXPECT_EQ(producttest::Run(kProgram, L"--install"), 0u);
    ServiceState s = Query();
    ASSERT_TRUE(s.exists);
    // Without quotes, a path containing spaces would be ambiguous when the service is started.
    EXPECT_EQ(s.binaryPath, std::wstring(L"\"") + kProgram + L"\"") << "quoted full path";
    EXPECT_EQ(s.startType, static_cast<DWORD>(SERVICE_AUTO_START));
    // Masked because the type field can carry further flags besides the process kind.
    EXPECT_EQ(s.serviceType & SERVICE_WIN32_OWN_PROCESS, static_cast<DWORD>(SERVICE_WIN32_OWN_PROCESS));
    // Read straight after "--install" returns and without waiting, so the installer itself has to
    // wait until the service runs.
    EXPECT_EQ(s.state, static_cast<DWORD>(SERVICE_RUNNING));
    EXPECT_EQ(ImageOf(s.pid), kProgram) << "the SCM runs this very program";

    EXPECT_EQ(producttest::Run(kProgram, L"--install"), 0u) << "again while it runs";
    EXPECT_EQ(Query().state, static_cast<DWORD>(SERVICE_RUNNING));

    // Opened before the uninstall: the handle keeps referring to this very process even after it
    // has ended, while its id could be reused.
    platform::UniqueHandle process(OpenProcess(SYNCHRONIZE, FALSE, s.pid));
    EXPECT_EQ(producttest::Run(kProgram, L"--uninstall"), 0u);
    EXPECT_FALSE(Query().exists);
    EXPECT_EQ(WaitForSingleObject(process.get(), 10000), WAIT_OBJECT_0) << "the service process ended";
    // Removing what is not there counts as success, which the fixture's cleanup also makes use of.
    EXPECT_EQ(producttest::Run(kProgram, L"--uninstall"), 0u) << "nothing left to remove";
}

TEST_F(SearchService, ReinstallFromAnotherFolderMovesTheServiceThere) {
    ASSERT_EQ(producttest::Run(kProgram, L"--install"), 0u);
    // Leaves the service registered with the old path but stopped, so the next install has to
    // change the path and start it again.
    ASSERT_TRUE(StopBySCM());
    wchar_t temp[MAX_PATH];
    GetTempPathW(MAX_PATH, temp);
    const std::wstring folder = std::wstring(temp) + L"service test copy";  // a space: quoting matters
    const std::wstring copy = folder + L"\\revoredid.exe";
    CreateDirectoryW(folder.c_str(), nullptr);
    ASSERT_TRUE(CopyFileW(kProgram, copy.c_str(), FALSE));

    // The program registers the path it runs from, so starting the copy is all it takes to move
    // the service.
    EXPECT_EQ(producttest::Run(copy, L"--install"), 0u);
    ServiceState s = Query();
    EXPECT_EQ(s.binaryPath, L"\"" + copy + L"\"");
    EXPECT_EQ(s.state, static_cast<DWORD>(SERVICE_RUNNING));
    EXPECT_EQ(ImageOf(s.pid), copy);
    EXPECT_EQ(producttest::Run(copy, L"--uninstall"), 0u);
    EXPECT_FALSE(Query().exists);
    // The process may still be ending.
    testsupport::WaitUntil([&] { return DeleteFileW(copy.c_str()) != FALSE; }, 5000, 50);
    // Works only on an empty folder, so it has to come after the wait for the copy to be deleted.
    RemoveDirectoryW(folder.c_str());
}

TEST_F(SearchService, RefusesOtherArgumentsAndARunOutsideTheSCM) {
    EXPECT_EQ(producttest::Run(kProgram, L"--bogus"), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
    // The whole command line must match: a known option followed by anything else is refused and
    // installs nothing.
    EXPECT_EQ(producttest::Run(kProgram, L"--install extra"), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
    // Without arguments the program acts as the service and tries to connect to the control
    // manager, which Windows refuses to a process the manager did not start.
    EXPECT_EQ(producttest::Run(kProgram, L""), static_cast<DWORD>(ERROR_FAILED_SERVICE_CONTROLLER_CONNECT));
    EXPECT_FALSE(Query().exists);
}

}  // namespace
