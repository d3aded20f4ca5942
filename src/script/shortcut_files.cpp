// Shell link and Internet shortcut files through their COM objects.
#include "script/shortcut_files.h"

#include <windows.h>
#include <shlobj.h>
#include <shlwapi.h>
// After shlobj.h: it needs the COM interface macros.
#include <intshcut.h>

#include "platform/com_support.h"
#include "platform/debug_output.h"
#include "platform/files.h"

namespace script {
namespace {

// "<step> <text> failed!" followed by the three plain failure lines.
bool StepFailed(const wchar_t* step, const std::wstring& text) {
    REPORT_FAILURE_DESCRIBED(L"%s %s failed!\r\n", step, text.c_str());
    return false;
}

bool Save(IUnknown* object, const std::wstring& linkPath) {
    platform::ComRef<IPersistFile> file;
    if (FAILED(object->QueryInterface(IID_IPersistFile, file.put()))) {
        REPORT_FAILURE(L"QueryInterface IID_IPersistFile failed!");
        return false;
    }
    if (FAILED(file->Save(linkPath.c_str(), TRUE))) return StepFailed(L"Save", linkPath);
    platform::DebugLine(L"Save Shortcut %s \r\n", linkPath.c_str());
    return true;
}

}  // namespace

bool SaveShellLink(const ShellLinkProperties& link, const std::wstring& linkPath) {
    platform::ComRef<IShellLinkW> shellLink;
    if (FAILED(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_ALL, IID_IShellLinkW, shellLink.put()))) {
        REPORT_FAILURE(L"CoCreateInstance(CLSID_ShellLink) failed!");
        return false;
    }
    if (link.arguments && FAILED(shellLink->SetArguments(link.arguments->c_str())))
        return StepFailed(L"SetArguments", *link.arguments);
    if (link.description && FAILED(shellLink->SetDescription(link.description->c_str())))
        return StepFailed(L"SetDescription", *link.description);
    // A shell link holds a target of less than MAX_PATH units; Wine takes a longer one and
    // saves a link to nothing.
    if (link.target.size() >= MAX_PATH) {
        SetLastError(ERROR_FILENAME_EXCED_RANGE);
        return StepFailed(L"SetPath", link.target);
    }
    if (FAILED(shellLink->SetPath(link.target.c_str()))) return StepFailed(L"SetPath", link.target);
    std::wstring folder = platform::FolderOf(link.target);
    if (FAILED(shellLink->SetWorkingDirectory(folder.c_str()))) return StepFailed(L"SetWorkingDirectory", folder);
    return Save(shellLink.get(), linkPath);
}

bool SaveInternetShortcut(const std::wstring& url, const std::wstring& linkPath) {
    platform::ComRef<IUniformResourceLocatorW> shortcut;
    if (FAILED(CoCreateInstance(CLSID_InternetShortcut, nullptr, CLSCTX_ALL, IID_IUniformResourceLocatorW,
                                shortcut.put()))) {
        REPORT_FAILURE(L"CoCreateInstance(CLSID_InternetShortcut) failed!");
        return false;
    }
    if (FAILED(shortcut->SetURL(url.c_str(), 0))) return StepFailed(L"SetURL", url);
    return Save(shortcut.get(), linkPath);
}

}  // namespace script
