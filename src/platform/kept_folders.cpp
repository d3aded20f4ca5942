// The folders no install may own, and the normalised form they are compared in.
#include "platform/kept_folders.h"

#include <windows.h>
#include <knownfolders.h>
#include <shlobj.h>

#include <utility>

#include "platform/known_folders.h"
#include "platform/long_paths.h"
#include "platform/unique_resource.h"

namespace platform {
namespace {

// "\\?\C:\dir" -> "C:\dir"; the comparisons are made on the plain form.
std::wstring WithoutExtendedPrefix(const std::wstring& path) {
    return path.rfind(L"\\\\?\\", 0) == 0 && path.size() > 6 && path[5] == L':' ? path.substr(4) : path;
}

// The long form of path, or "" when it does not exist.
std::wstring LongForm(const std::wstring& path) {
    std::wstring extended = ExtendedLengthPath(path);
    std::wstring longForm =
        AskWhole([&](wchar_t* buffer, DWORD size) { return GetLongPathNameW(extended.c_str(), buffer, size); });
    return WithoutExtendedPrefix(longForm);
}

// folder as a full path without a trailing backslash ("" when it cannot be made one).
std::wstring FullFolder(const std::wstring& folder) {
    if (folder.empty()) return L"";
    // Asked with the size it reports: an install folder may be longer than MAX_PATH.
    std::wstring result = AskWhole(
        [&](wchar_t* buffer, DWORD size) { return GetFullPathNameW(folder.c_str(), size, buffer, nullptr); });
    while (result.size() > 3 && result.back() == L'\\') result.pop_back();
    return result;
}

// A folder as the system or the shell records it, normalised. They record full long paths;
// only one with a short name in it needs the file system to spell that out, a lookup per
// level (under Wine each reads the whole folder above it). Every short name the file system
// makes has a "~" in it.
void AddFolder(std::vector<std::wstring>& folders, const std::wstring& folder) {
    std::wstring normalised = folder.find(L'~') == std::wstring::npos ? FullFolder(folder) : NormalisedFolder(folder);
    if (!normalised.empty()) folders.push_back(normalised);
}

std::wstring CsidlFolder(int csidl) {
    wchar_t path[MAX_PATH] = {};
    if (FAILED(SHGetFolderPathW(nullptr, csidl, nullptr, SHGFP_TYPE_CURRENT, path))) return L"";
    return path;
}

// "%SystemDrive%" and "%SystemRoot%" in text replaced from the Windows folder, which the
// system gives; any other variable is left as it stands. Never this process's environment:
// a user may set those names for their own programs.
std::wstring WithSystemVariables(std::wstring text) {
    wchar_t windows[MAX_PATH] = {};
    UINT length = GetSystemWindowsDirectoryW(windows, MAX_PATH);
    if (length == 0 || length >= MAX_PATH) return text;
    const std::wstring root(windows, length);
    for (const auto& [name, value] : {std::make_pair(std::wstring(L"%SystemDrive%"), root.substr(0, 2)),
                                      std::make_pair(std::wstring(L"%SystemRoot%"), root)}) {
        for (size_t at = 0; (at = text.find(name, at)) != std::wstring::npos; at += value.size())
            text.replace(at, name.size(), value);
    }
    return text;
}

// A REG_SZ or REG_EXPAND_SZ value of the machine's, with the system's variables in it filled
// in; "" when missing. view picks the registry view (KEY_WOW64_64KEY: the native one, also
// for a 32-bit program).
std::wstring MachineValue(HKEY root, const wchar_t* subKey, const wchar_t* name, REGSAM view = 0) {
    HKEY opened = nullptr;
    if (RegOpenKeyExW(root, subKey, 0, KEY_QUERY_VALUE | view, &opened) != ERROR_SUCCESS) return L"";
    UniqueHKey key(opened);
    wchar_t value[MAX_PATH * 2] = {};
    DWORD size = sizeof value;
    if (RegGetValueW(key.get(), nullptr, name, RRF_RT_REG_SZ | RRF_RT_REG_EXPAND_SZ | RRF_NOEXPAND, nullptr, value,
                     &size) != ERROR_SUCCESS)
        return L"";
    return WithSystemVariables(value);
}

constexpr wchar_t kProfileList[] = L"SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion\\ProfileList";
constexpr wchar_t kCurrentVersion[] = L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion";

// Every profile the machine knows (its own users', the service accounts' inside the Windows
// folder), from the machine's profile list, and the folder that holds them: as SYSTEM this
// user's profile lies inside the Windows folder, so C:\Users is not its parent.
void AddProfiles(std::vector<std::wstring>& folders) {
    AddFolder(folders, MachineValue(HKEY_LOCAL_MACHINE, kProfileList, L"ProfilesDirectory"));
    AddFolder(folders, MachineValue(HKEY_LOCAL_MACHINE, kProfileList, L"Public"));
    HKEY opened = nullptr;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, kProfileList, 0, KEY_READ, &opened) != ERROR_SUCCESS) return;
    UniqueHKey list(opened);
    for (DWORD index = 0;; ++index) {
        wchar_t sid[256];
        DWORD length = 256;
        LONG rc = RegEnumKeyExW(list.get(), index, sid, &length, nullptr, nullptr, nullptr, nullptr);
        if (rc == ERROR_MORE_DATA) continue;
        if (rc != ERROR_SUCCESS) break;
        AddFolder(folders, MachineValue(list.get(), sid, L"ProfileImagePath"));
    }
}

}  // namespace

std::wstring NormalisedFolder(const std::wstring& folder) {
    std::wstring result = FullFolder(folder);
    if (result.empty()) return L"";
    // Short (8.3) names spelled out, so "C:\PROGRA~1" is compared as the folder it names and an
    // uninstaller started by its short path still finds its own folder. A folder that does not
    // exist yet (an install's, before it is made) gets the long form of the part that does.
    std::wstring tail;
    for (std::wstring head = result; head.size() > 3;) {
        std::wstring longForm = LongForm(head);
        if (!longForm.empty()) {
            result = longForm + tail;
            break;
        }
        size_t cut = head.rfind(L'\\');
        if (cut == std::wstring::npos || cut < 3) break;  // the drive's root is left
        tail = head.substr(cut) + tail;
        head.resize(cut);
    }
    while (result.size() > 3 && result.back() == L'\\') result.pop_back();
    return result;
}

bool SameFolder(const std::wstring& a, const std::wstring& b) {
    return CompareStringOrdinal(a.c_str(), static_cast<int>(a.size()), b.c_str(), static_cast<int>(b.size()),
                                TRUE) == CSTR_EQUAL;
}

bool IsSameOrInside(const std::wstring& inner, const std::wstring& outer) {
    if (outer.empty() || inner.size() < outer.size()) return false;
    if (!SameFolder(inner.substr(0, outer.size()), outer)) return false;
    return inner.size() == outer.size() || inner[outer.size()] == L'\\' || outer.back() == L'\\';
}

std::vector<std::wstring> KeptFolders() {
    std::vector<std::wstring> folders;
    for (int csidl : {CSIDL_PROGRAM_FILES, CSIDL_PROGRAM_FILESX86, CSIDL_PROGRAM_FILES_COMMON,
                      CSIDL_PROGRAM_FILES_COMMONX86, CSIDL_COMMON_APPDATA, CSIDL_PROFILE, CSIDL_APPDATA,
                      CSIDL_LOCAL_APPDATA, CSIDL_DESKTOPDIRECTORY, CSIDL_COMMON_DESKTOPDIRECTORY, CSIDL_PERSONAL,
                      CSIDL_COMMON_DOCUMENTS, CSIDL_MYPICTURES, CSIDL_MYMUSIC, CSIDL_MYVIDEO, CSIDL_PROGRAMS,
                      CSIDL_COMMON_PROGRAMS, CSIDL_STARTMENU, CSIDL_COMMON_STARTMENU, CSIDL_STARTUP,
                      CSIDL_COMMON_STARTUP})
        AddFolder(folders, CsidlFolder(csidl));
    AddFolder(folders, KnownFolderPath(FOLDERID_Downloads));
    // The user's own Program Files, where per-user products go, each in a folder of its own.
    const std::wstring localAppData = CsidlFolder(CSIDL_LOCAL_APPDATA);
    if (!localAppData.empty()) AddFolder(folders, localAppData + L"\\Programs");
    // The native Program Files: a 32-bit program is told the 32-bit one under every other name.
    AddFolder(folders, MachineValue(HKEY_LOCAL_MACHINE, kCurrentVersion, L"ProgramFilesDir", KEY_WOW64_64KEY));
    AddFolder(folders, MachineValue(HKEY_LOCAL_MACHINE, kCurrentVersion, L"CommonFilesDir", KEY_WOW64_64KEY));
    AddProfiles(folders);
    return folders;
}

bool IsKeptFolder(const std::wstring& normalisedFolder) {
    if (normalisedFolder.size() <= 3) return true;  // "C:\"
    if (IsSameOrInside(normalisedFolder, NormalisedFolder(CsidlFolder(CSIDL_WINDOWS)))) return true;
    for (const std::wstring& folder : KeptFolders())
        if (IsSameOrInside(folder, normalisedFolder)) return true;
    return false;
}

}  // namespace platform
