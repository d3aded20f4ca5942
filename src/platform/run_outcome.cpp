// What the run met on the way (a restart needed, a full disk), recorded from any thread.
#include "platform/run_outcome.h"

#include <windows.h>

#include <atomic>

#include "platform/exit_codes.h"

namespace platform {
namespace {

std::atomic<bool> restartRequired{false};
std::atomic<bool> diskFull{false};

}  // namespace

void NoteRestartRequired() { restartRequired = true; }
bool IsRestartRequired() { return restartRequired; }

void NoteDiskFull() { diskFull = true; }
void NoteWriteError(unsigned long error) {
    if (error == ERROR_DISK_FULL || error == ERROR_HANDLE_DISK_FULL) NoteDiskFull();
}
bool IsDiskFull() { return diskFull; }

int FinalExitCode(int code) {
    if (code == kExitOk && restartRequired) return kExitRestartRequired;
    if (code == kExitInstallFailed && diskFull) return kExitDiskFull;
    return code;
}

}  // namespace platform
