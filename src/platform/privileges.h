// Privileges of the installer's own process token.
#pragma once

namespace platform {

// Enables (enable true) or disables one privilege, named by its system name such as
// "SeShutdownPrivilege". True means the request was accepted; a token that does not hold
// the privilege still answers true. Failures write the three-line report.
bool SetProcessPrivilege(const wchar_t* name, bool enable);

}  // namespace platform
