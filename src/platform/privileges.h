// Privileges of the installer's own process token.
#pragma once

namespace platform {

// Enables (enable true) or disables one privilege, named by its system name such as
// "SeShutdownPrivilege". True means the request was accepted; a token that does not hold
// the privilege still answers true. Failures write the three-line report.
bool SetProcessPrivilege(const wchar_t* name, bool enable);

// Whether the process runs with a full administrator token (elevated, or an administrator
// with UAC off): true also when the token cannot be asked, the safe answer for a caller
// that would otherwise act on what the user alone may write.
bool RunsElevated();

}  // namespace platform
