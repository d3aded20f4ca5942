// Whether a library may be loaded from a folder beside the installer. The statistics
// library is the one library the installer takes from its own folder, which is often a
// Downloads folder: anything a browser or another user dropped there must not run.
#pragma once

#include <string>

namespace stats {

// False, with the reason, when folder is the user's Downloads or temporary folder (places
// that other programs fill without asking), or when the access list of the folder or of
// the library file in it lets a broad group (Everyone, Users, Authenticated Users,
// Interactive, Guests) create or change files there.
bool IsTrustedLibraryFolder(const std::wstring& folder, const std::wstring& library, std::string& reason);

}  // namespace stats
