// Running the uninstaller from a copy. A running program's file cannot be deleted, so the
// uninstaller that the user starts from the install folder copies itself and its two
// scripts into a new folder of its own under the temporary folder, starts that copy with
// the install folder as an argument, and ends; the copy does the uninstall and removes
// itself at the end.
//
// The folder is created new, under a name nobody can know in advance: no library or file
// anyone planted can be in it when the copy starts. A temporary folder too long to start a
// program from gives way to the Windows folder's.
//
// The copy cannot delete its own running file. It inherits a handle of its program from the
// uninstaller that started it, opened for deletion when the last handle closes: when the
// copy ends, its program goes. The program (for where that cannot work) and the folder, which
// holds the program until the copy's very end, are scheduled for deletion at the next restart.
#pragma once

#include <windows.h>

#include <string>

namespace uninstall {

// The two scripts the install wrote beside the uninstaller.
inline constexpr wchar_t kSettingsScriptFile[] = L"Uninst.dar0";
inline constexpr wchar_t kUninstallScriptFile[] = L"Uninst.dar1";

// The full path of this program's file, and its folder.
std::wstring OwnProgramPath();
std::wstring OwnFolder();

// Copies this program and the scripts beside it into a new private folder and starts the
// copy with the command line tail extraArguments (the install folder and the switches it
// must keep) plus the handle of this process, which the copy waits on before it touches
// the install folder. False (after a debug line) when any step fails.
bool StartPrivateCopy(const std::wstring& extraArguments);

// In the copy: waits until the uninstaller that started it has ended (its handle value
// came on the command line), at most timeoutMs.
void WaitForStarter(const std::wstring& handleValue, DWORD timeoutMs);

// Whether this program runs from a folder StartPrivateCopy made.
bool IsPrivateCopy();

// In the copy, at the end: deletes its own scripts and schedules its program and folder for
// deletion at the next restart (the handles it inherited normally take them first).
void RemovePrivateCopy();

}  // namespace uninstall
