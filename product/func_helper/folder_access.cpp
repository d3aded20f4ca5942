// Folder ACL change with advapi32: read the DACL, merge one inheritable grant, write it back.
// The product updates its own files while running as an ordinary user.
#include "folder_access.h"

#include <aclapi.h>

namespace funchelper {

namespace {

// "Modify" as the folder property page grants it: read, write, execute and delete.
constexpr DWORD kModifyRights = FILE_GENERIC_READ | FILE_GENERIC_WRITE | FILE_GENERIC_EXECUTE | DELETE;

}  // namespace

bool MergeUsersModifyGrant(PACL current, platform::UniqueLocal& merged) {
    BYTE sid[SECURITY_MAX_SID_SIZE];
    DWORD sidSize = sizeof(sid);
    if (!CreateWellKnownSid(WinBuiltinUsersSid, nullptr, sid, &sidSize)) return false;
    EXPLICIT_ACCESS_W grant{};
    grant.grfAccessPermissions = kModifyRights;
    grant.grfAccessMode = GRANT_ACCESS;
    grant.grfInheritance = SUB_CONTAINERS_AND_OBJECTS_INHERIT;
    grant.Trustee.TrusteeForm = TRUSTEE_IS_SID;
    grant.Trustee.TrusteeType = TRUSTEE_IS_WELL_KNOWN_GROUP;
    grant.Trustee.ptstrName = reinterpret_cast<LPWSTR>(sid);
    PACL result = nullptr;
    if (SetEntriesInAclW(1, &grant, current, &result) != ERROR_SUCCESS) return false;
    merged.reset(result);
    return true;
}

bool GrantUsersModify(const std::wstring& folder) {
    if (folder.empty()) return false;
    DWORD attributes = GetFileAttributesW(folder.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES || !(attributes & FILE_ATTRIBUTE_DIRECTORY)) return false;

    PACL current = nullptr;  // points into descriptor
    platform::UniqueLocal descriptor;
    if (GetNamedSecurityInfoW(folder.c_str(), SE_FILE_OBJECT, DACL_SECURITY_INFORMATION, nullptr, nullptr, &current,
                              nullptr, reinterpret_cast<PSECURITY_DESCRIPTOR*>(descriptor.put())) != ERROR_SUCCESS)
        return false;
    platform::UniqueLocal merged;
    if (!MergeUsersModifyGrant(current, merged)) return false;
    // SetNamedSecurityInfoW takes a non-const path in older SDK headers.
    std::wstring path = folder;
    return SetNamedSecurityInfoW(path.data(), SE_FILE_OBJECT, DACL_SECURITY_INFORMATION, nullptr, nullptr,
                                 static_cast<PACL>(merged.get()), nullptr) == ERROR_SUCCESS;
}

}  // namespace funchelper
