// The exit deadline: a watchdog that ends the process with its code when the close overruns.
#include "platform/exit_deadline.h"

#include <memory>

#include "platform/debug_output.h"

namespace platform {
namespace {

struct Deadline {
    DWORD ms;
    int exitCode;
};

DWORD WINAPI EndWhenOverdue(LPVOID parameter) {
    const Deadline deadline = *std::unique_ptr<Deadline>(static_cast<Deadline*>(parameter));
    Sleep(deadline.ms);
    DebugLine(L"the run ended %lu ms ago and the process is still shutting down: it ends now with exit code %d",
              deadline.ms, deadline.exitCode);
    // No log record: the thread that holds the shutdown may hold the log's lock too.
    // Not ExitProcess: whatever holds the shutdown may be inside the library detach that
    // ExitProcess would run again.
    TerminateProcess(GetCurrentProcess(), static_cast<UINT>(deadline.exitCode));
    return 0;
}

}  // namespace

void ArmExitDeadline(DWORD deadlineMs, int exitCode) {
    auto deadline = std::make_unique<Deadline>(Deadline{deadlineMs, exitCode});
    HANDLE thread = CreateThread(nullptr, 0, &EndWhenOverdue, deadline.get(), 0, nullptr);
    if (!thread) {
        REPORT_FAILURE(L"CreateThread for the exit deadline failed.");
        return;
    }
    deadline.release();  // the thread's now
    CloseHandle(thread);  // the thread lives until the process ends, one way or the other
}

}  // namespace platform
