// The private copy's side of its link to the uninstaller that started it. That uninstaller
// (whatever started it, a package manager among them, waits on it) stays until the copy has
// run and ends with the copy's exit code, which the copy writes into the pipe whose write
// end it inherited. Its program is then still running, so the uninstall script cannot delete
// it now: the copy takes that deletion over (the script's deletion, or its mark for the next
// restart of the file it moved away), sets the file aside into its own folder and deletes it
// once the starter has ended.
#pragma once

#include <windows.h>

#include <string>

#include "platform/unique_resource.h"

namespace uninstall {

class StarterLink {
public:
    // The starter's process and report pipe, by the handle values that came on the command
    // line ("/WaitFor", "/ReportTo"). A value that names no handle of that type is ignored.
    StarterLink(const std::wstring& processValue, const std::wstring& pipeValue);

    // Whether the starter waits for this copy's exit code.
    bool StarterWaits() const { return pipe_.get() != nullptr; }

    // Waits until the starter has ended, at most timeoutMs.
    void WaitForStarterEnd(DWORD timeoutMs) const;

    // From now on a script's deletion of the starter's program (found by its file, under
    // whatever name it now has), now or at the next restart, is made by this copy once the
    // starter has ended.
    void TakeOverStartersProgramDeletion();

    // Gives the starter the exit code; it ends with it.
    void Report(int exitCode);

    // Once the starter has ended (at most timeoutMs), deletes its program where it was set
    // aside; where that cannot be done, it is marked for the next restart after all.
    void DeleteStartersProgram(DWORD timeoutMs);

private:
    bool IsStartersProgram(const std::wstring& path) const;
    bool SetStartersProgramAside(const std::wstring& path);

    platform::UniqueHandle process_;
    platform::UniqueHandle pipe_;
    BY_HANDLE_FILE_INFORMATION program_ = {};  // the starter's program file, when known
    bool programKnown_ = false;
    std::wstring programMoved_;  // where it was set aside, in this copy's folder
};

}  // namespace uninstall
