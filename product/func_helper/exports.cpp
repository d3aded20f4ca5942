// func_helper.dll's three exports, called by the install script with wide-string arguments.
// Win32 calling convention (callee pops); each forwards to the file that does the work.
#include <windows.h>

#include "certificate_import.h"
#include "desktop_shortcut.h"
#include "folder_access.h"

extern "C" {

bool WINAPI ImportCertificate(const wchar_t* path) {
    return path && funchelper::ImportRootCertificate(path);
}

bool WINAPI AllowAccountPrivilege(const wchar_t* folder) {
    return folder && funchelper::GrantUsersModify(folder);
}

void WINAPI CreateDesktopShortcut(const wchar_t* exePath, const wchar_t* windowClass, const wchar_t* productName) {
    // The window class names the product's main window; a link has no use for it.
    (void)windowClass;
    if (exePath && productName) funchelper::CreateDesktopLink(exePath, productName);
}

}  // extern "C"
