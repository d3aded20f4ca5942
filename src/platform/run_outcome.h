// What a run learns on the way that changes the code it ends with: files left for the next
// restart turn "done" into "done, restart required"; a failure whose cause was a full disk
// is told as such. Recorded from whichever thread meets it; read once at the end.
#pragma once

namespace platform {

// A file or folder was scheduled to be replaced or removed at the next restart.
void NoteRestartRequired();
bool IsRestartRequired();

// A write failed because the disk is full (ERROR_DISK_FULL, ERROR_HANDLE_DISK_FULL).
void NoteDiskFull();
// Notes the disk full when error is one of its two codes.
void NoteWriteError(unsigned long error);
bool IsDiskFull();

// The code the process ends with for the run's own code: kExitOk becomes
// kExitRestartRequired after NoteRestartRequired, kExitInstallFailed becomes
// kExitDiskFull after NoteDiskFull; every other code stands.
int FinalExitCode(int code);

}  // namespace platform
