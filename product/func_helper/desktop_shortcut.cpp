// Desktop link through the shell's link object (IShellLinkW saved with IPersistFile).
#include "desktop_shortcut.h"

#include <windows.h>
#include <objbase.h>
#include <shlobj.h>

#include <utility>

#include "platform/com_support.h"
#include "platform/files.h"

namespace funchelper {

namespace {

// The name becomes a file name on the desktop: nothing that could leave that folder.
bool IsPlainFileName(const std::wstring& name) {
    // "Tool" passes, while "..\Tool" and "a:b" fail on the backslash and the colon. The two dot
    // names need their own test because they contain no forbidden character.
    return !name.empty() && name != L"." && name != L".." && name.size() < MAX_PATH &&
           name.find_first_of(L"\\/:*?\"<>|") == std::wstring::npos;
}

}  // namespace

bool CreateDesktopLink(const std::wstring& exePath, const std::wstring& productName) {
    if (exePath.empty() || !IsPlainFileName(productName)) return false;
    wchar_t desktop[MAX_PATH];
    if (FAILED(SHGetFolderPathW(nullptr, CSIDL_DESKTOPDIRECTORY, nullptr, SHGFP_TYPE_CURRENT, desktop))) return false;
    const std::wstring linkPath = std::wstring(desktop) + L"\\" + productName + L".lnk";

    // Declared before link and file: destructors run in reverse order, so both interfaces are
    // released before COM is left.
    platform::ScopedCoInitialize com;
    if (!com.usable()) return false;
    platform::ComRef<IShellLinkW> link;
    if (FAILED(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkW, link.put())))
        return false;
    // The working directory is derived from exePath, and index 0 picks the first icon in the exe.
    if (FAILED(link->SetPath(exePath.c_str())) || FAILED(link->SetWorkingDirectory(platform::FolderOf(exePath).c_str())) ||
        FAILED(link->SetDescription(productName.c_str())) || FAILED(link->SetIconLocation(exePath.c_str(), 0)))
        return false;
    platform::ComRef<IPersistFile> file;
    if (FAILED(link->QueryInterface(IID_IPersistFile, file.put()))) return false;
    // The link object holds its settings in memory until this call writes the .lnk file.
    return SUCCEEDED(file->Save(linkPath.c_str(), TRUE));
}

}  // namespace funchelper
