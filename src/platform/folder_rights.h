// Who may change a folder, and the rights a folder an elevated install makes is given. An
// elevated program must not run or load what a program without administrator rights can
// replace: its folder, and every folder above it, must be closed to them.
#pragma once

#include <windows.h>

#include <string>

#include "platform/unique_resource.h"

namespace platform {

// The rights of a folder the install makes outside Program Files, as Program Files has them:
// SYSTEM and Administrators full control, Users read and execute, inherited by everything
// below, nothing inherited from above.
extern const wchar_t kProtectedFolderRights[];  // in SDDL

// The descriptor of kProtectedFolderRights (owned by the LocalFree owner), nullptr on failure.
UniqueLocal ProtectedFolderDescriptor();

// What a user without administrator rights may do to a folder that matters to an install.
enum class FolderRole {
    kTarget,  // the folder the product goes into: no adding, changing, deleting or renaming
    kAbove,   // a folder above it: no renaming or deleting it or what it holds, no new rights
};

// Whether descriptor lets users without administrator rights change a folder of that role:
// an access list entry (not inherit-only) that grants such a right to Everyone, Authenticated
// Users, Users, Interactive, Guests or ownUser (may be nullptr), or such an owner (owners may
// always rewrite the list), or no list at all. Deny entries are not counted. why names the
// first right found.
bool DescriptorLetsUsersChange(PSECURITY_DESCRIPTOR descriptor, PSID ownUser, FolderRole role, std::wstring& why);

// Whether the user this program runs as counts among those users. For an elevated program it
// does: with administrator rights split off, the same user's other programs lack them. A
// per-user install runs with nothing more than the user's rights, in the user's own folder.
enum class ThisUser { kCounted, kExpected };

// The same for the folder at path, read from the file system. A descriptor that cannot be
// read counts as one that lets them.
bool FolderLetsUsersChange(const std::wstring& path, FolderRole role, std::wstring& why,
                           ThisUser thisUser = ThisUser::kCounted);

// True when path is a link of any kind (junction, symbolic link, mount point): a folder
// reached through one is not the folder its path names.
bool IsReparsePoint(const std::wstring& path);

}  // namespace platform
