// The service side of process_peer (see peer_service.h).
#include "peer_service.h"

#include <windows.h>

#include <string>

namespace peer {
namespace {

// Plays a Win32 service that either behaves or sticks in a pending state. RunService stores the
// name and mode, then gives its thread to the dispatcher, which runs ServiceMain on another
// thread. ServiceMain steps through the states with Report, while Control only sets
// g_stopRequested and leaves the stopping to ServiceMain, which waits on that event.
constexpr DWORD kLifetimeMs = 60000;

std::wstring g_name;
std::wstring g_mode;
SERVICE_STATUS_HANDLE g_statusHandle = nullptr;
SERVICE_STATUS g_status{};
HANDLE g_stopRequested = nullptr;

void Report(DWORD state, DWORD waitHint, DWORD checkPoint) {
    g_status.dwServiceType = SERVICE_WIN32_OWN_PROCESS;
    g_status.dwCurrentState = state;
    // Stop is accepted only while running, so the control manager refuses a stop request in the
    // pending states.
    g_status.dwControlsAccepted = state == SERVICE_RUNNING ? SERVICE_ACCEPT_STOP : 0;
    g_status.dwWin32ExitCode = NO_ERROR;
    g_status.dwWaitHint = waitHint;
    g_status.dwCheckPoint = checkPoint;
    SetServiceStatus(g_statusHandle, &g_status);
}

DWORD WINAPI Control(DWORD control, DWORD, void*, void*) {
    if (control == SERVICE_CONTROL_STOP) {
        SetEvent(g_stopRequested);
        return NO_ERROR;
    }
    if (control == SERVICE_CONTROL_INTERROGATE) return NO_ERROR;
    return ERROR_CALL_NOT_IMPLEMENTED;
}

void WINAPI ServiceMain(DWORD, wchar_t**) {
    g_statusHandle = RegisterServiceCtrlHandlerExW(g_name.c_str(), Control, nullptr);
    if (!g_statusHandle) return;
    g_stopRequested = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    if (g_mode == L"hugehint") {
        Report(SERVICE_START_PENDING, 0xFFFFFFF0u, 1);
        Sleep(kLifetimeMs);
        Report(SERVICE_STOPPED, 0, 0);
        return;
    }
    if (g_mode == L"ticking") {
        for (DWORD checkPoint = 1; checkPoint <= 450; ++checkPoint) {
            Report(SERVICE_START_PENDING, 1000, checkPoint);
            Sleep(200);
        }
        Report(SERVICE_STOPPED, 0, 0);
        return;
    }
    if (g_mode == L"stuckstart") {
        Report(SERVICE_START_PENDING, 0, 1);
        Sleep(kLifetimeMs);
        Report(SERVICE_STOPPED, 0, 0);
        return;
    }
    Report(SERVICE_START_PENDING, 300, 1);
    Sleep(200);
    Report(SERVICE_RUNNING, 0, 0);
    WaitForSingleObject(g_stopRequested, kLifetimeMs);
    if (g_mode == L"stuckstop") {
        Report(SERVICE_STOP_PENDING, 0, 1);
        Sleep(kLifetimeMs);
    } else {
        Report(SERVICE_STOP_PENDING, 300, 1);
        Sleep(100);
    }
    Report(SERVICE_STOPPED, 0, 0);
}

}  // namespace

int RunService(const wchar_t* name, const wchar_t* mode) {
    g_name = name;
    g_mode = mode;
    // The entry points into g_name, a global that outlives the dispatcher call; the null entry
    // ends the table.
    SERVICE_TABLE_ENTRYW table[] = {{g_name.data(), ServiceMain}, {nullptr, nullptr}};
    return StartServiceCtrlDispatcherW(table) ? 0 : 6;
}

}  // namespace peer
