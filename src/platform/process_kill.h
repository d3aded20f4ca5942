// Ending processes: one by id, politely (its windows are asked to close, it is given three
// seconds, then terminated), or every process a walk of the process list picks, at once.
#pragma once

#include <windows.h>
#include <tlhelp32.h>

#include <functional>

namespace platform {

// True when the process has ended or never existed (pid 0 counts as done); false for the
// calling process, which is never ended. Blocks up to six seconds: three for the process
// to close itself, three after termination.
bool KillProcessById(DWORD pid);

// EnumWindows step of KillProcessById: posts SC_CLOSE and WM_CLOSE to each top-level
// window of the process whose id is pid; always continues.
BOOL CALLBACK CloseProcessWindows(HWND window, LPARAM pid);

// How EndProcessesWhere ends what it picks: the access each process is opened with, the exit
// code it is terminated with, and how long it is then waited for (0: not waited for).
struct EndRule {
    DWORD access;
    UINT exitCode;
    DWORD waitMs;
};

// Walks a fresh process snapshot (this process left out), opens each process with
// rule.access and terminates those for which pick(entry, process) is true. A process that
// cannot be opened (another user's, a protected one) is passed over and keeps running.
void EndProcessesWhere(const EndRule& rule, const std::function<bool(const PROCESSENTRY32W&, HANDLE)>& pick);

}  // namespace platform
