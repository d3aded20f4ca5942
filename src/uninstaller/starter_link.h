// The private copy's side of its link to the uninstaller that started it. That uninstaller
// (whatever started it, a package manager among them, waits on it) stays until the copy has
// run and ends with the copy's exit code, which the copy writes into the pipe whose write
// end it inherited. Its program is then still running, so the uninstall script cannot delete
// it: the script moves it out of the install folder and marks it for deletion at the next
// restart; the copy takes that deletion over and deletes the file once the starter has ended.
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

    // From now on a deletion at the next restart of the starter's program (by its file, under
    // whatever name it now has) is made by this copy once the starter has ended.
    void TakeOverStartersProgramDeletion();

    // Gives the starter the exit code; it ends with it.
    void Report(int exitCode);

    // Once the starter has ended (at most timeoutMs), deletes its program where the script
    // moved it; where that cannot be done, it is marked for the next restart after all.
    void DeleteStartersProgram(DWORD timeoutMs);

private:
    bool IsStartersProgram(const std::wstring& path) const;

    platform::UniqueHandle process_;
    platform::UniqueHandle pipe_;
    BY_HANDLE_FILE_INFORMATION program_ = {};  // the starter's program file, when known
    bool programKnown_ = false;
    std::wstring programMoved_;  // where the script moved it before marking it
};

}  // namespace uninstall
