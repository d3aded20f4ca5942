// Who may change a folder, read from its security descriptor.
#include "platform/folder_rights.h"

#include <aclapi.h>
#include <sddl.h>

#include <vector>

#include "platform/long_paths.h"

namespace platform {

const wchar_t kProtectedFolderRights[] = L"D:P(A;OICI;FA;;;SY)(A;OICI;FA;;;BA)(A;OICI;0x1200a9;;;BU)";

namespace {

// Rights that let their holder put something into the folder, change it, or swap it for
// another: adding files or folders, deleting what it holds, deleting or renaming the folder,
// rewriting its access list or owner.
constexpr DWORD kTargetRights = FILE_ADD_FILE | FILE_ADD_SUBDIRECTORY | FILE_DELETE_CHILD | DELETE | WRITE_DAC |
                                WRITE_OWNER | GENERIC_WRITE | GENERIC_ALL;
// A folder above the target: its holder could rename it (or the next folder down) away and
// put a folder of their own at its path. Adding a folder beside the install's is harmless.
constexpr DWORD kAboveRights = FILE_DELETE_CHILD | DELETE | WRITE_DAC | WRITE_OWNER | GENERIC_ALL;

bool IsUserSid(PSID sid, PSID ownUser) {
    static const WELL_KNOWN_SID_TYPE kUsers[] = {WinWorldSid, WinAuthenticatedUserSid, WinBuiltinUsersSid,
                                                 WinInteractiveSid, WinBuiltinGuestsSid};
    for (WELL_KNOWN_SID_TYPE type : kUsers)
        if (IsWellKnownSid(sid, type)) return true;
    return ownUser && EqualSid(sid, ownUser);
}

std::wstring SidText(PSID sid) {
    wchar_t* text = nullptr;
    if (!ConvertSidToStringSidW(sid, &text)) return L"?";
    UniqueLocal owner(text);
    return text;
}

// Wine derives every file's descriptor from its Unix mode and names the current user with full
// control on each one, whoever made it: there the user's own entry tells nothing, and counting
// it would refuse every folder. Windows has no such export.
bool DescriptorsAreDerived() {
    HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
    return ntdll && GetProcAddress(ntdll, "wine_get_version") != nullptr;
}

}  // namespace

UniqueLocal ProtectedFolderDescriptor() {
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    if (!ConvertStringSecurityDescriptorToSecurityDescriptorW(kProtectedFolderRights, SDDL_REVISION_1, &descriptor,
                                                              nullptr))
        return UniqueLocal();
    return UniqueLocal(descriptor);
}

bool DescriptorLetsUsersChange(PSECURITY_DESCRIPTOR descriptor, PSID ownUser, FolderRole role, std::wstring& why) {
    const DWORD rights = role == FolderRole::kTarget ? kTargetRights : kAboveRights;
    PSID owner = nullptr;
    BOOL defaulted = FALSE;
    if (GetSecurityDescriptorOwner(descriptor, &owner, &defaulted) && owner && IsUserSid(owner, ownUser)) {
        why = L"it is owned by " + SidText(owner);
        return true;
    }
    BOOL present = FALSE;
    PACL dacl = nullptr;
    if (!GetSecurityDescriptorDacl(descriptor, &present, &dacl, &defaulted)) {
        why = L"its access list cannot be read";
        return true;
    }
    if (!present || !dacl) {
        why = L"it has no access list: everyone may change it";
        return true;
    }
    for (DWORD i = 0; i < dacl->AceCount; ++i) {
        void* ace = nullptr;
        if (!GetAce(dacl, i, &ace)) continue;
        auto* header = static_cast<ACE_HEADER*>(ace);
        if (header->AceType != ACCESS_ALLOWED_ACE_TYPE || (header->AceFlags & INHERIT_ONLY_ACE)) continue;
        auto* allowed = static_cast<ACCESS_ALLOWED_ACE*>(ace);
        PSID sid = &allowed->SidStart;
        if ((allowed->Mask & rights) && IsUserSid(sid, ownUser)) {
            wchar_t mask[16];
            wsprintfW(mask, L"0x%lx", allowed->Mask);
            why = SidText(sid) + L" holds rights " + mask;
            return true;
        }
    }
    return false;
}

bool FolderLetsUsersChange(const std::wstring& path, FolderRole role, std::wstring& why, ThisUser thisUser) {
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    DWORD rc = GetNamedSecurityInfoW(ExtendedLengthPath(path).c_str(), SE_FILE_OBJECT,
                                     OWNER_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION, nullptr, nullptr,
                                     nullptr, nullptr, &descriptor);
    if (rc != ERROR_SUCCESS) {
        why = L"its rights cannot be read (error " + std::to_wstring(rc) + L")";
        return true;
    }
    UniqueLocal descriptorOwner(descriptor);

    std::vector<BYTE> user;
    HANDLE token = nullptr;
    if (thisUser == ThisUser::kCounted && !DescriptorsAreDerived() && OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token)) {
        UniqueHandle tokenOwner(token);
        DWORD size = 0;
        GetTokenInformation(token, TokenUser, nullptr, 0, &size);
        user.resize(size);
        if (size == 0 || !GetTokenInformation(token, TokenUser, user.data(), size, &size)) user.clear();
    }
    PSID ownUser = user.empty() ? nullptr : reinterpret_cast<TOKEN_USER*>(user.data())->User.Sid;
    return DescriptorLetsUsersChange(descriptor, ownUser, role, why);
}

bool IsReparsePoint(const std::wstring& path) {
    DWORD attributes = GetFileAttributesW(ExtendedLengthPath(path).c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT);
}

}  // namespace platform
