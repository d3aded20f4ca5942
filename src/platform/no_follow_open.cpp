// Folders opened one level at a time, relative to the folder above, refusing links.
#include "platform/no_follow_open.h"

#include <winternl.h>

#include <vector>

#include "platform/long_paths.h"

namespace platform {
namespace {

constexpr ACCESS_MASK kWalkAccess = FILE_LIST_DIRECTORY | FILE_TRAVERSE | FILE_READ_ATTRIBUTES | SYNCHRONIZE;
constexpr ULONG kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

// Length of the root at the start of a full path: "C:\" or "\\server\share\"; 0 for neither.
size_t RootLength(const std::wstring& path) {
    if (path.size() >= 3 && iswalpha(path[0]) && path[1] == L':' && path[2] == L'\\') return 3;
    if (path.size() > 2 && path[0] == L'\\' && path[1] == L'\\') {
        size_t server = path.find(L'\\', 2);
        if (server == std::wstring::npos || server == 2) return 0;
        size_t share = path.find(L'\\', server + 1);
        if (share == server + 1) return 0;
        return share == std::wstring::npos ? 0 : share + 1;
    }
    return 0;
}

std::wstring Joined(const std::wstring& folder, const std::wstring& name) {
    return folder.back() == L'\\' ? folder + name : folder + L"\\" + name;
}

// A reparse point that names another place: a junction, a symbolic link. Others (a cloud
// file's placeholder, a deduplicated or compressed file) are what they are; a tag of 0 (Wine
// gives none for a host link) counts as a link.
bool IsLinkReparsePoint(DWORD attributes, DWORD tag) {
    if (!(attributes & FILE_ATTRIBUTE_REPARSE_POINT)) return false;
    return tag == 0 || IsReparseTagNameSurrogate(tag);
}

}  // namespace

std::wstring FullPathForWalk(const std::wstring& path) {
    if (path.empty()) return std::wstring();
    std::wstring full = AskWhole([&](wchar_t* buffer, DWORD size) {
        return GetFullPathNameW(path.c_str(), size, buffer, nullptr);
    });
    if (full.compare(0, 8, L"\\\\?\\UNC\\") == 0) {
        full = L"\\\\" + full.substr(8);
    } else if (full.compare(0, 4, L"\\\\?\\") == 0) {
        full = full.substr(4);
    }
    size_t root = RootLength(full);
    if (root == 0) return std::wstring();
    while (full.size() > root && full.back() == L'\\') full.pop_back();
    // A short (8.3) name is a name of the same folder; the long one is what a listing shows.
    std::wstring longForm = AskWhole([&](wchar_t* buffer, DWORD size) {
        return GetLongPathNameW(ExtendedLengthPath(full).c_str(), buffer, size);
    });
    if (longForm.compare(0, 4, L"\\\\?\\") == 0 && full.compare(0, 4, L"\\\\?\\") != 0) {
        longForm = longForm.compare(0, 8, L"\\\\?\\UNC\\") == 0 ? L"\\\\" + longForm.substr(8) : longForm.substr(4);
    }
    if (!longForm.empty() && RootLength(longForm) == root) {
        while (longForm.size() > root && longForm.back() == L'\\') longForm.pop_back();
        full = longForm;
    }
    return full;
}

bool SplitLastName(const std::wstring& fullPath, std::wstring& parent, std::wstring& name) {
    size_t root = RootLength(fullPath);
    if (root == 0 || fullPath.size() <= root) return false;
    size_t slash = fullPath.find_last_of(L'\\');
    if (slash == std::wstring::npos || slash + 1 >= fullPath.size()) return false;
    parent = slash + 1 <= root ? fullPath.substr(0, root) : fullPath.substr(0, slash);
    name = fullPath.substr(slash + 1);
    return true;
}

bool IsLinkHandle(HANDLE handle) {
    FILE_ATTRIBUTE_TAG_INFO tag = {};
    // What cannot be asked cannot be shown not to be a link.
    if (!GetFileInformationByHandleEx(handle, FileAttributeTagInfo, &tag, sizeof tag)) return true;
    return IsLinkReparsePoint(tag.FileAttributes, tag.ReparseTag);
}

bool IsLinkByName(const OpenedFolder& folder, const std::wstring& name) {
    WIN32_FIND_DATAW found = {};
    UniqueFindHandle search(FindFirstFileW(ExtendedLengthPath(Joined(folder.path, name)).c_str(), &found));
    // A listing gives the reparse tag in dwReserved0.
    return search && IsLinkReparsePoint(found.dwFileAttributes, found.dwReserved0);
}

UniqueHandle OpenChildNoFollow(HANDLE folder, const std::wstring& name, EntryKind kind, ACCESS_MASK access,
                               DWORD& error) {
    UNICODE_STRING relative;
    relative.Buffer = const_cast<wchar_t*>(name.c_str());
    relative.Length = static_cast<USHORT>(name.size() * sizeof(wchar_t));
    relative.MaximumLength = relative.Length;
    OBJECT_ATTRIBUTES attributes;
    InitializeObjectAttributes(&attributes, &relative, OBJ_CASE_INSENSITIVE, folder, nullptr);
    ULONG options = FILE_OPEN_REPARSE_POINT | FILE_SYNCHRONOUS_IO_NONALERT | FILE_OPEN_FOR_BACKUP_INTENT;
    if (kind == EntryKind::kFolder) options |= FILE_DIRECTORY_FILE;
    if (kind == EntryKind::kFile) options |= FILE_NON_DIRECTORY_FILE;
    IO_STATUS_BLOCK status = {};
    HANDLE opened = nullptr;
    NTSTATUS result = NtCreateFile(&opened, access | SYNCHRONIZE, &attributes, &status, nullptr, 0, kShareAll,
                                   FILE_OPEN, options, nullptr, 0);
    if (!NT_SUCCESS(result)) {
        error = RtlNtStatusToDosError(result);
        return UniqueHandle();
    }
    error = 0;
    return UniqueHandle(opened);
}

OpenedFolder OpenFolderNoFollow(const std::wstring& path, DWORD& error) {
    OpenedFolder folder;
    const std::wstring full = FullPathForWalk(path);
    const size_t root = RootLength(full);
    if (root == 0) {
        error = ERROR_BAD_PATHNAME;
        return OpenedFolder();
    }
    // The root itself (a drive or a share) is the administrator's, not a link a user made.
    folder.path = full.substr(0, root);
    folder.handle.reset(CreateFileW(folder.path.c_str(), kWalkAccess, kShareAll, nullptr, OPEN_EXISTING,
                                    FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
    if (!folder.handle) {
        error = GetLastError();
        return OpenedFolder();
    }
    size_t at = root;
    while (at < full.size()) {
        size_t end = full.find(L'\\', at);
        if (end == std::wstring::npos) end = full.size();
        const std::wstring name = full.substr(at, end - at);
        at = end + 1;
        if (name.empty()) continue;
        // By name first: Wine shows a host link as a reparse point only there. Then by what
        // was opened: between the two a folder may have been swapped for a link.
        if (IsLinkByName(folder, name)) {
            error = kErrorLinkOnPath;
            return OpenedFolder();
        }
        UniqueHandle child = OpenChildNoFollow(folder.handle.get(), name, EntryKind::kFolder, kWalkAccess, error);
        if (!child) return OpenedFolder();
        if (IsLinkHandle(child.get())) {
            error = kErrorLinkOnPath;
            return OpenedFolder();
        }
        folder.handle = std::move(child);
        folder.path = Joined(folder.path, name);
    }
    error = 0;
    return folder;
}

bool PathMeetsLink(const std::wstring& path, DWORD& error) {
    std::wstring parent, name;
    const std::wstring full = FullPathForWalk(path);
    if (!SplitLastName(full, parent, name)) {
        error = 0;
        return false;
    }
    OpenedFolder folder = OpenFolderNoFollow(parent, error);
    return !folder.handle && error == kErrorLinkOnPath;
}

}  // namespace platform
