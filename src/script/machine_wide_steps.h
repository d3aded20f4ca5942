// What a per-user install may not do. A per-user program runs with the rights of whoever
// starts it: a step that changes the whole machine (HKLM, HKEY_USERS or HKEY_CLASSES_ROOT,
// a service, a firewall rule, a program started elevated) would fail on Windows, perhaps
// without a word, and leave the product half installed. Such a step ends the run instead:
// a debug line and the log name it, a box says so (logged instead when nobody watches), and
// the run ends with the install-failed code, which puts back what the install changed. The
// check is the program's own scope (its manifest), not its token: under an administrator's
// token a per-user install must not reach the machine either. A per-machine run is not
// touched by any of these.
#pragma once

#include <string>

namespace script {

// Registry writes and deletions under rootName ("HKLM", "HKU", "HKCR", "HKCC").
void EndIfMachineRegistry(const wchar_t* function, const std::wstring& rootName, const std::wstring& subkey);

// Starting file with verb: the system's service and firewall tools (sc.exe, netsh.exe in
// the system folder) and the "runas" verb, which asks for administrator rights.
void EndIfMachineWideProgram(const wchar_t* function, const std::wstring& file, const std::wstring& verb);

// Any step that needs administrator rights in every form (service control, registration of
// a library machine-wide, deletion at the next restart): what names the step.
void EndIfPerUser(const wchar_t* function, const std::wstring& what);

}  // namespace script
