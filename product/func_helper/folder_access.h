// Opening the install folder to the machine's ordinary users.
#pragma once

#include <windows.h>

#include <string>

#include "platform/unique_resource.h"

namespace funchelper {

// Grants the built-in Users group (S-1-5-32-545) modify rights on the folder, inherited by
// its files and sub-folders; false on failure.
bool GrantUsersModify(const std::wstring& folder);

// The ACL that GrantUsersModify writes: current (may be null) with the inheritable Users
// grant merged in. Separate so the ACL itself can be checked where file security is not
// kept (Wine derives a file's DACL from its Unix mode bits).
bool MergeUsersModifyGrant(PACL current, platform::UniqueLocal& merged);

}  // namespace funchelper
