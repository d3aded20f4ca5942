/*
 * Decides whether a library may be loaded from a folder, and gives the reason when the answer is
 * no. The folder is first compared with the Downloads and temporary folders, then the access lists
 * of the folder and of the library file are searched for broad groups with write rights. The first
 * objection ends the search, and a list that cannot be read counts as one. The reason is written
 * only together with a refusal.
 */
#include "stats/library_folder.h"

#include <windows.h>
#include <aclapi.h>
#include <knownfolders.h>
#include <shlobj.h>

#include "platform/known_folders.h"
#include "platform/long_paths.h"
#include "platform/text.h"
#include "platform/unique_resource.h"

namespace stats {
namespace {

// Stops at three characters so that "C:\" keeps its backslash; "C:" would mean the current folder
// of that drive.
std::wstring WithoutTrailingBackslash(std::wstring path) {
    while (path.size() > 3 && (path.back() == L'\\' || path.back() == L'/')) path.pop_back();
    return path;
}

// An empty path matches nothing, not even another empty one. Case is ignored, and a subfolder does
// not match its parent.
bool SameFolder(const std::wstring& a, const std::wstring& b) {
    return !a.empty() && !b.empty() &&
           CompareStringOrdinal(WithoutTrailingBackslash(a).c_str(), -1, WithoutTrailingBackslash(b).c_str(), -1,
                                TRUE) == CSTR_EQUAL;
}

bool IsBroadGroup(PSID sid) {
    static const WELL_KNOWN_SID_TYPE kBroad[] = {WinWorldSid, WinAuthenticatedUserSid, WinBuiltinUsersSid,
                                                 WinInteractiveSid, WinBuiltinGuestsSid};
    for (WELL_KNOWN_SID_TYPE type : kBroad)
        if (IsWellKnownSid(sid, type)) return true;
    return false;
}

// Rights that let someone put a file into a folder or change a file (the same bits).
constexpr DWORD kWriteRights =
    FILE_ADD_FILE | FILE_ADD_SUBDIRECTORY | WRITE_DAC | WRITE_OWNER | GENERIC_WRITE | GENERIC_ALL;

bool BroadGroupMayWrite(const std::wstring& path, std::string& reason) {
    PACL dacl = nullptr;
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    DWORD rc = GetNamedSecurityInfoW(path.c_str(), SE_FILE_OBJECT, DACL_SECURITY_INFORMATION, nullptr, nullptr,
                                     &dacl, nullptr, &descriptor);
    if (rc != ERROR_SUCCESS) {
        reason = "its access list cannot be read (error " + std::to_string(rc) + ")";
        return true;
    }
    // The descriptor is freed with LocalFree, and dacl points into it, so this owner has to
    // outlive the loop below.
    platform::UniqueLocal owner(descriptor);
    // No list at all grants everyone access. An empty list is the opposite: it has no entries,
    // grants nothing and ends in false.
    if (!dacl) {
        reason = "it has no access list (everyone may write)";
        return true;
    }
    for (DWORD i = 0; i < dacl->AceCount; ++i) {
        void* ace = nullptr;
        if (!GetAce(dacl, i, &ace)) continue;
        auto* header = static_cast<ACE_HEADER*>(ace);
        // Inherit-only entries apply to children, not to this object. Deny entries are not weighed
        // against allow entries, so an allow for a broad group counts even where a deny would
        // override it.
        if (header->AceType != ACCESS_ALLOWED_ACE_TYPE || (header->AceFlags & INHERIT_ONLY_ACE)) continue;
        auto* allowed = static_cast<ACCESS_ALLOWED_ACE*>(ace);
        // One shared bit is enough, so an entry granting only read rights does not match. SidStart
        // is the first field of the SID stored inside the entry, hence its address.
        if ((allowed->Mask & kWriteRights) && IsBroadGroup(&allowed->SidStart)) {
            reason = "a broad group of users may write to " + platform::WideToAnsi(path);
            return true;
        }
    }
    return false;
}

}  // namespace

bool IsTrustedLibraryFolder(const std::wstring& folder, const std::wstring& library, std::string& reason) {
    if (SameFolder(folder, platform::KnownFolderPath(FOLDERID_Downloads))) {
        reason = "it is the Downloads folder";
        return false;
    }
    if (SameFolder(folder, platform::TempFolder())) {
        reason = "it is the temporary folder";
        return false;
    }
    if (BroadGroupMayWrite(folder, reason)) return false;
    // A missing library is not loaded anyway.
    return GetFileAttributesW(library.c_str()) == INVALID_FILE_ATTRIBUTES || !BroadGroupMayWrite(library, reason);
}

}  // namespace stats
