// SCM calls for "--install" and "--uninstall", each waiting for the state it asked for so
// that the caller (the installer, which waits for this program) sees the final result.
#include "service_setup.h"

#include <windows.h>

#include <string>

#include "platform/unique_resource.h"
#include "service_names.h"

namespace service {

namespace {


constexpr DWORD kWaitMs = 15000;

std::wstring QuotedOwnPath() {
    std::wstring path(MAX_PATH, L'\0');
    for (;;) {
        DWORD n = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
        if (n == 0) return L"";
        if (n < path.size()) {
            path.resize(n);
            break;
        }
        path.resize(path.size() * 2);
    }
    // Quoted, or a path with spaces ("Program Files") would let the SCM start another program.
    return L"\"" + path + L"\"";
}

// Polls until the service reaches state; false on time-out or a failed query.
bool WaitForState(SC_HANDLE svc, DWORD state) {
    const ULONGLONG deadline = GetTickCount64() + kWaitMs;
    SERVICE_STATUS status{};
    while (QueryServiceStatus(svc, &status)) {
        if (status.dwCurrentState == state) return true;
        if (GetTickCount64() > deadline) return false;
        // A start that failed ends in STOPPED, never in RUNNING.
        if (state == SERVICE_RUNNING && status.dwCurrentState == SERVICE_STOPPED) return false;
        Sleep(50);
    }
    return false;
}

DWORD CreateOrUpdate(SC_HANDLE scm, const std::wstring& binaryPath, platform::UniqueServiceHandle& svc) {
    const DWORD access = SERVICE_CHANGE_CONFIG | SERVICE_START | SERVICE_QUERY_STATUS;
    svc.reset(CreateServiceW(scm, kServiceName, kDisplayName, access, SERVICE_WIN32_OWN_PROCESS, SERVICE_AUTO_START,
                             SERVICE_ERROR_NORMAL, binaryPath.c_str(), nullptr, nullptr, nullptr, nullptr, nullptr));
    if (svc) return ERROR_SUCCESS;
    if (GetLastError() != ERROR_SERVICE_EXISTS) return GetLastError();
    // An earlier install: the service now runs this copy of the program.
    svc.reset(OpenServiceW(scm, kServiceName, access));
    if (!svc) return GetLastError();
    if (!ChangeServiceConfigW(svc.get(), SERVICE_WIN32_OWN_PROCESS, SERVICE_AUTO_START, SERVICE_ERROR_NORMAL,
                              binaryPath.c_str(), nullptr, nullptr, nullptr, nullptr, nullptr, kDisplayName))
        return GetLastError();
    return ERROR_SUCCESS;
}

}  // namespace

unsigned long InstallAndStart() {
    const std::wstring binaryPath = QuotedOwnPath();
    if (binaryPath.empty()) return GetLastError();
    platform::UniqueServiceHandle scm(OpenSCManagerW(nullptr, nullptr, SC_MANAGER_CONNECT | SC_MANAGER_CREATE_SERVICE));
    if (!scm) return GetLastError();
    platform::UniqueServiceHandle svc;
    if (DWORD error = CreateOrUpdate(scm.get(), binaryPath, svc)) return error;
    if (!StartServiceW(svc.get(), 0, nullptr) && GetLastError() != ERROR_SERVICE_ALREADY_RUNNING)
        return GetLastError();
    return WaitForState(svc.get(), SERVICE_RUNNING) ? ERROR_SUCCESS : ERROR_SERVICE_REQUEST_TIMEOUT;
}

unsigned long StopAndDelete() {
    platform::UniqueServiceHandle scm(OpenSCManagerW(nullptr, nullptr, SC_MANAGER_CONNECT));
    if (!scm) return GetLastError();
    platform::UniqueServiceHandle svc(OpenServiceW(scm.get(), kServiceName, SERVICE_STOP | SERVICE_QUERY_STATUS | DELETE));
    if (!svc) return GetLastError() == ERROR_SERVICE_DOES_NOT_EXIST ? ERROR_SUCCESS : GetLastError();
    SERVICE_STATUS status{};
    if (ControlService(svc.get(), SERVICE_CONTROL_STOP, &status)) {
        if (!WaitForState(svc.get(), SERVICE_STOPPED)) return ERROR_SERVICE_REQUEST_TIMEOUT;
    } else if (GetLastError() != ERROR_SERVICE_NOT_ACTIVE) {
        return GetLastError();
    }
    return DeleteService(svc.get()) ? ERROR_SUCCESS : GetLastError();
}

}  // namespace service
