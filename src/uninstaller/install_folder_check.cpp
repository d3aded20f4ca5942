#include "uninstaller/install_folder_check.h"

#include <windows.h>

#include <cwctype>

#include "platform/kept_folders.h"

namespace uninstall {
namespace {

bool IsFullLocalPath(const std::wstring& path) {
    if (path.size() < 3 || !iswalpha(path[0]) || path[1] != L':' || path[2] != L'\\') return false;
    if (path.find(L'/') != std::wstring::npos) return false;
    // No "." or ".." step: the text must name the folder it looks like.
    size_t start = 3;
    while (start <= path.size()) {
        size_t end = path.find(L'\\', start);
        if (end == std::wstring::npos) end = path.size();
        std::wstring step = path.substr(start, end - start);
        if (step == L"." || step == L"..") return false;
        start = end + 1;
    }
    return true;
}

}  // namespace

FolderVerdict CheckInstallFolder(const std::wstring& storedFolder, const std::wstring& ownFolder) {
    if (!IsFullLocalPath(storedFolder)) return FolderVerdict::kNotAFullLocalPath;
    std::wstring stored = platform::NormalisedFolder(storedFolder);
    // The installer refuses to install into these by the same rule.
    if (platform::IsKeptFolder(stored)) return FolderVerdict::kSystemFolder;
    if (!platform::SameFolder(stored, platform::NormalisedFolder(ownFolder))) return FolderVerdict::kNotThisUninstaller;
    return FolderVerdict::kAccepted;
}

}  // namespace uninstall
