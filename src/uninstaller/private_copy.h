// Running the uninstaller from a copy. A running program's file cannot be deleted, so the
// uninstaller that the user starts from the install folder copies itself and its two
// scripts into a new folder of its own, starts that copy with the install folder as an
// argument and ends with the copy's exit code; the copy does the uninstall, deletes the
// starter's program once the starter has ended (starter_link.h) and removes itself.
//
// Both run with administrator rights, so the copy's folder is where no program without them
// can write, rename or replace anything: a new folder under the Windows folder's own Temp
// (where ordinary users may create, but not delete or rename what others made), owned by
// Administrators, with rights for SYSTEM and Administrators only and none inherited. Its name
// is a new GUID and must not exist yet; each file is written new and never through a name
// that is already taken (a planted file may be a link to someone else's). The uninstaller
// vouches for what it wrote: the SHA-256 of the program and of both scripts go on the copy's
// command line, the program is checked through the handle that keeps it from being changed
// until the copy ends, and the copy checks each script as it loads it.
//
// The copy cannot delete its own running file. It inherits a handle of its program from the
// uninstaller that started it, opened for deletion when the last handle closes: when the
// copy ends, its program goes. The program (for where that cannot work) and the folder, which
// holds the program until the copy's very end, are scheduled for deletion at the next
// restart; no program without administrator rights can put a link in their place.
#pragma once

#include <windows.h>

#include <string>

#include "uninstaller/vouched_files.h"

namespace uninstall {

// The two scripts the install wrote beside the uninstaller.
inline constexpr wchar_t kSettingsScriptFile[] = L"Uninst.dar0";
inline constexpr wchar_t kUninstallScriptFile[] = L"Uninst.dar1";

// The full path of this program's file, and its folder.
std::wstring OwnProgramPath();
std::wstring OwnFolder();

// The folder the private copies' folders are made in: the Windows folder's Temp (the user's
// temporary folder for a per-user uninstaller, which runs with no more rights than the
// user's other programs), with its trailing backslash; "" when unknown.
std::wstring PrivateFolderBase();

// The descriptor every per-machine private copy's folder is made with, in SDDL.
inline constexpr wchar_t kPrivateFolderSddl[] = L"O:BAD:P(A;OICI;FA;;;SY)(A;OICI;FA;;;BA)";

enum class CopyStart {
    kStarted,
    kNotMade,     // the folder, a file or the process could not be made (a name was taken)
    kNotVouched,  // the program in the folder is not the one written there
};

// Copies this program and the scripts beside it into a new private folder, starts the copy
// with the command line tail extraArguments (the install folder and the switches it must
// keep), the digests of what was written, the handle of this process and the write end of a
// pipe, and waits until the copy has written its exit code there (or ended) into
// copyExitCode. A debug line names each failure.
CopyStart RunPrivateCopy(const std::wstring& extraArguments, int& copyExitCode);

// In the copy: whether this program's file is the one vouched for.
bool ProgramIsVouched(const VouchedFiles& vouched);

// Whether this program runs from a folder RunPrivateCopy made.
bool IsPrivateCopy();

// In the copy, at the end: deletes its own scripts and schedules its program and folder for
// deletion at the next restart (the handles it inherited normally take them first).
void RemovePrivateCopy();

}  // namespace uninstall
