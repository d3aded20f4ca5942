// Ends a process politely first: its windows are asked to close, then it is terminated.
#include "platform/process_kill.h"

#include "platform/debug_output.h"
#include "platform/privileges.h"
#include "platform/unique_resource.h"

namespace platform {
namespace {

constexpr DWORD kGraceMs = 3000;

}  // namespace

BOOL CALLBACK CloseProcessWindows(HWND window, LPARAM pid) {
    DWORD owner = 0;
    GetWindowThreadProcessId(window, &owner);
    if (owner == static_cast<DWORD>(pid)) {
        PostMessageW(window, WM_SYSCOMMAND, SC_CLOSE, 0);
        PostMessageW(window, WM_CLOSE, 0, 0);
    }
    return TRUE;
}

bool KillProcessById(DWORD pid) {
    if (pid == 0) return true;
    // Ending the caller would end the install and report success.
    if (pid == GetCurrentProcessId()) {
        DebugLine(L"KillProcessById: %u is this process: refused\r\n", static_cast<unsigned>(pid));
        return false;
    }
    EnumWindows(CloseProcessWindows, static_cast<LPARAM>(pid));
    SetProcessPrivilege(L"SeDebugPrivilege", true);
    UniqueHandle process(OpenProcess(SYNCHRONIZE | PROCESS_TERMINATE, FALSE, pid));
    // No process with that id: it has already ended.
    if (!process) return GetLastError() == ERROR_INVALID_PARAMETER;
    if (WaitForSingleObject(process.get(), kGraceMs) != WAIT_OBJECT_0) TerminateProcess(process.get(), 0);
    return WaitForSingleObject(process.get(), kGraceMs) == WAIT_OBJECT_0;
}

}  // namespace platform
