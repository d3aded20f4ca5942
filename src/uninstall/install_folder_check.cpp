#include "uninstall/install_folder_check.h"

#include <windows.h>
#include <shlobj.h>

#include <cwctype>
#include <vector>

#include "platform/long_paths.h"

namespace uninstall {
namespace {

bool SameFolder(const std::wstring& a, const std::wstring& b) {
    return CompareStringOrdinal(a.c_str(), static_cast<int>(a.size()), b.c_str(), static_cast<int>(b.size()),
                                TRUE) == CSTR_EQUAL;
}

// True when inner is outer or lies below it.
bool IsSameOrInside(const std::wstring& inner, const std::wstring& outer) {
    if (outer.empty() || inner.size() < outer.size()) return false;
    if (!SameFolder(inner.substr(0, outer.size()), outer)) return false;
    return inner.size() == outer.size() || inner[outer.size()] == L'\\';
}

std::wstring KnownFolder(int csidl) {
    wchar_t path[MAX_PATH] = {};
    if (FAILED(SHGetFolderPathW(nullptr, csidl, nullptr, SHGFP_TYPE_CURRENT, path))) return L"";
    return NormalisedFolder(path);
}

// Folders that must survive any uninstall, together with every folder that holds one.
std::vector<std::wstring> ProtectedFolders() {
    std::vector<std::wstring> folders;
    for (int csidl : {CSIDL_PROGRAM_FILES, CSIDL_PROGRAM_FILESX86, CSIDL_PROGRAM_FILES_COMMON,
                      CSIDL_PROGRAM_FILES_COMMONX86, CSIDL_COMMON_APPDATA, CSIDL_PROFILE, CSIDL_APPDATA,
                      CSIDL_LOCAL_APPDATA, CSIDL_DESKTOPDIRECTORY, CSIDL_COMMON_DESKTOPDIRECTORY, CSIDL_PERSONAL,
                      CSIDL_COMMON_DOCUMENTS, CSIDL_PROGRAMS, CSIDL_COMMON_PROGRAMS, CSIDL_STARTMENU,
                      CSIDL_COMMON_STARTMENU, CSIDL_STARTUP, CSIDL_COMMON_STARTUP}) {
        std::wstring folder = KnownFolder(csidl);
        if (!folder.empty()) folders.push_back(folder);
    }
    // The folder of all profiles (C:\Users): its parent of the current user's profile.
    std::wstring profile = KnownFolder(CSIDL_PROFILE);
    size_t cut = profile.rfind(L'\\');
    if (cut != std::wstring::npos && cut > 2) folders.push_back(profile.substr(0, cut));
    return folders;
}

// "\\?\C:\dir" -> "C:\dir"; the comparisons are made on the plain form.
std::wstring WithoutExtendedPrefix(const std::wstring& path) {
    return path.rfind(L"\\\\?\\", 0) == 0 && path.size() > 6 && path[5] == L':' ? path.substr(4) : path;
}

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

std::wstring NormalisedFolder(const std::wstring& folder) {
    if (folder.empty()) return L"";
    // Asked with the size it reports: an install folder may be longer than MAX_PATH.
    std::wstring result = platform::AskWhole([&](wchar_t* buffer, DWORD size) {
        return GetFullPathNameW(folder.c_str(), size, buffer, nullptr);
    });
    if (result.empty()) return L"";
    // Short (8.3) names spelled out, so "C:\PROGRA~1" is compared as the folder it names and
    // an uninstaller started by its short path still finds its own folder. The extended form
    // lets a long folder be looked up; a folder that does not exist keeps its full path.
    std::wstring extended = platform::ExtendedLengthPath(result);
    std::wstring longForm = platform::AskWhole([&](wchar_t* buffer, DWORD size) {
        return GetLongPathNameW(extended.c_str(), buffer, size);
    });
    if (!longForm.empty()) result = WithoutExtendedPrefix(longForm);
    while (result.size() > 3 && result.back() == L'\\') result.pop_back();
    return result;
}

FolderVerdict CheckInstallFolder(const std::wstring& storedFolder, const std::wstring& ownFolder) {
    if (!IsFullLocalPath(storedFolder)) return FolderVerdict::kNotAFullLocalPath;
    std::wstring stored = NormalisedFolder(storedFolder);
    if (stored.size() <= 3) return FolderVerdict::kSystemFolder;  // "C:\"
    if (IsSameOrInside(stored, KnownFolder(CSIDL_WINDOWS))) return FolderVerdict::kSystemFolder;
    for (const std::wstring& folder : ProtectedFolders())
        if (IsSameOrInside(folder, stored)) return FolderVerdict::kSystemFolder;
    if (!SameFolder(stored, NormalisedFolder(ownFolder))) return FolderVerdict::kNotThisUninstaller;
    return FolderVerdict::kAccepted;
}

}  // namespace uninstall
