// Ends processes: one politely (its windows are asked to close first), or every one a walk picks.
#include "platform/process_kill.h"

#include "platform/debug_output.h"
#include "platform/privileges.h"
#include "platform/process_list.h"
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

void EndProcessesWhere(const EndRule& rule, const std::function<bool(const PROCESSENTRY32W&, HANDLE)>& pick) {
    ProcessToolHelp().ForEachProcess([&](const PROCESSENTRY32W& entry) {
        UniqueHandle process(OpenProcess(rule.access, FALSE, entry.th32ProcessID));
        if (process && pick(entry, process.get())) {
            TerminateProcess(process.get(), rule.exitCode);
            if (rule.waitMs) WaitForSingleObject(process.get(), rule.waitMs);
        }
        return true;
    });
}

}  // namespace platform
