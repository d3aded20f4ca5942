// Adjusts one privilege of the installer's own process token.
#include "platform/privileges.h"

#include <windows.h>

#include "platform/debug_output.h"
#include "platform/unique_resource.h"

namespace platform {

bool SetProcessPrivilege(const wchar_t* name, bool enable) {
    UniqueHandle token;
    if (!OpenProcessToken(GetCurrentProcess(), TOKEN_ADJUST_PRIVILEGES, token.put())) {
        REPORT_FAILURE(L"OpenProcessToken failed!");
        return false;
    }
    TOKEN_PRIVILEGES privileges{};
    privileges.PrivilegeCount = 1;
    if (!LookupPrivilegeValueW(nullptr, name, &privileges.Privileges[0].Luid)) {
        REPORT_FAILURE(L"LookupPrivilegeValue failed!");
        return false;
    }
    privileges.Privileges[0].Attributes = enable ? SE_PRIVILEGE_ENABLED : 0;
    // Succeeds also when the token lacks the privilege (ERROR_NOT_ALL_ASSIGNED).
    if (!AdjustTokenPrivileges(token.get(), FALSE, &privileges, 0, nullptr, nullptr)) {
        REPORT_FAILURE(L"AdjustTokenPrivileges failed!");
        return false;
    }
    return true;
}

bool RunsElevated() {
    HANDLE token = nullptr;
    if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token)) return true;
    TOKEN_ELEVATION elevation{};
    DWORD size = 0;
    BOOL asked = GetTokenInformation(token, TokenElevation, &elevation, sizeof elevation, &size);
    CloseHandle(token);
    return !asked || elevation.TokenIsElevated != 0;
}

}  // namespace platform
