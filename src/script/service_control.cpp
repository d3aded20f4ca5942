// Lua_SCM's work: start or stop one service and wait for the state it was asked for.
#include "script/service_control.h"

#include "platform/debug_output.h"
#include "platform/unique_resource.h"

namespace script {
namespace {

// Clamps the hint: 0 becomes 100 ms, 2000 stays, 30000 becomes 5000 so that a long hint does not
// delay noticing the state.
DWORD PollInterval(DWORD waitHint) {
    if (waitHint < kServiceMinPollMs) return kServiceMinPollMs;
    return waitHint > kServiceMaxPollMs ? kServiceMaxPollMs : waitHint;
}

// Keeps a failed query apart from a stalled service, because Wait reports the two differently.
enum class WaitResult { kReached, kQueryFailed, kNoProgress };

// How long a service may show no progress: its wait hint, within the bounds above.
DWORD NoProgressLimit(DWORD waitHint) {
    if (waitHint < kServiceNoProgressMs) return kServiceNoProgressMs;
    return waitHint > kServiceMaxNoProgressMs ? kServiceMaxNoProgressMs : waitHint;
}

// Sleeps before each look, so even a service already in the state costs one poll.
WaitResult WaitForState(SC_HANDLE service, DWORD wanted, SERVICE_STATUS status) {
    const ULONGLONG started = GetTickCount64();
    ULONGLONG lastProgress = started;
    for (;;) {
        ULONGLONG elapsed = GetTickCount64() - started;
        ULONGLONG left = elapsed < kServiceWaitDeadlineMs ? kServiceWaitDeadlineMs - elapsed : 0;
        DWORD interval = PollInterval(status.dwWaitHint);
        Sleep(interval < left ? interval : static_cast<DWORD>(left));
        SERVICE_STATUS now{};
        if (!QueryServiceStatus(service, &now)) return WaitResult::kQueryFailed;
        if (now.dwCurrentState == wanted) return WaitResult::kReached;
        ULONGLONG tick = GetTickCount64();
        if (tick - started >= kServiceWaitDeadlineMs) return WaitResult::kNoProgress;
        if (now.dwCurrentState != status.dwCurrentState || now.dwCheckPoint != status.dwCheckPoint)
            lastProgress = tick;
        else if (tick - lastProgress >= NoProgressLimit(now.dwWaitHint))
            return WaitResult::kNoProgress;
        status = now;
    }
}

// Turns the outcome into the bool that ControlServiceAndWait returns, writing the debug line for
// each failure. status is the state seen before the wait; it supplies the first sleep and the
// first comparison.
bool Wait(SC_HANDLE service, DWORD wanted, const SERVICE_STATUS& status) {
    switch (WaitForState(service, wanted, status)) {
        case WaitResult::kReached:
            return true;
        case WaitResult::kQueryFailed:
            REPORT_FAILURE_DESCRIBED(L"Unknow Error in fun:%s\r\n", L"Lua_SCM");
            return false;
        case WaitResult::kNoProgress:
            // No API call failed on this path, so the last error would be a leftover; it is set
            // before the failure is reported.
            SetLastError(ERROR_SERVICE_REQUEST_TIMEOUT);
            REPORT_FAILURE_DESCRIBED(L"Service wait timed out in fun:%s\r\n", L"Lua_SCM");
            return false;
    }
    return false;
}

}  // namespace

bool ControlServiceAndWait(const std::wstring& serviceName, const std::wstring& action) {
    platform::UniqueServiceHandle manager(OpenSCManagerW(nullptr, nullptr, GENERIC_EXECUTE));
    if (!manager) {
        REPORT_FAILURE(L"OpenSCManager failed!");
        return false;
    }
    platform::UniqueServiceHandle service(OpenServiceW(manager.get(), serviceName.c_str(),
                                                       SERVICE_STOP | SERVICE_START | SERVICE_QUERY_STATUS));
    if (!service) {
        if (GetLastError() == ERROR_SERVICE_DOES_NOT_EXIST) return true;  // nothing to do
        REPORT_FAILURE(L"OpenService failed!");
        return false;
    }
    SERVICE_STATUS status{};
    if (!QueryServiceStatus(service.get(), &status)) {
        REPORT_FAILURE(L"QueryServiceStatus failed!");
        return false;
    }
    if (_wcsicmp(action.c_str(), L"start") == 0) {
        // A service that is already starting is only waited for, as a second StartServiceW would
        // fail. One that is already running passes straight to the wait and succeeds at its first
        // poll.
        if (status.dwCurrentState == SERVICE_STOPPED && !StartServiceW(service.get(), 0, nullptr)) {
            REPORT_FAILURE(L"StartService failed!");
            return false;
        }
        return Wait(service.get(), SERVICE_RUNNING, status);
    }
    if (_wcsicmp(action.c_str(), L"stop") == 0) {
        // ControlService needs somewhere to write its status, but the wait starts from the earlier
        // one. The move from running to stop pending then counts as progress.
        SERVICE_STATUS stopStatus{};
        if (status.dwCurrentState == SERVICE_RUNNING &&
            !ControlService(service.get(), SERVICE_CONTROL_STOP, &stopStatus)) {
            REPORT_FAILURE(L"StopService failed!");
            return false;
        }
        return Wait(service.get(), SERVICE_STOPPED, status);
    }
    REPORT_FAILURE_DESCRIBED(L"Unknow Error in fun:%s\r\n", L"Lua_SCM");
    return false;
}

}  // namespace script
