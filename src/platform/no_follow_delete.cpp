// Deletions by name inside folders opened without following links.
#include "platform/no_follow_delete.h"

#include <vector>

#include "platform/debug_output.h"
#include "platform/no_follow_open.h"

namespace platform {
namespace {

struct Entry {
    std::wstring name;
    DWORD attributes;
};

// Every entry of an opened folder but "." and ".."; false when it cannot be listed.
bool ListEntries(HANDLE folder, std::vector<Entry>& entries) {
    std::vector<unsigned char> buffer(64 * 1024);
    FILE_INFO_BY_HANDLE_CLASS kind = FileIdBothDirectoryRestartInfo;
    for (;;) {
        if (!GetFileInformationByHandleEx(folder, kind, buffer.data(), static_cast<DWORD>(buffer.size())))
            return GetLastError() == ERROR_NO_MORE_FILES;
        kind = FileIdBothDirectoryInfo;
        size_t at = 0;
        for (;;) {
            const auto* info = reinterpret_cast<const FILE_ID_BOTH_DIR_INFO*>(buffer.data() + at);
            std::wstring name(info->FileName, info->FileNameLength / sizeof(wchar_t));
            if (name != L"." && name != L"..") entries.push_back({name, info->FileAttributes});
            if (info->NextEntryOffset == 0) break;
            at += info->NextEntryOffset;
        }
    }
}

// A link by its name that was not opened as a link was not opened as itself (Wine opens what a
// host link names, whatever is asked): deleting through that handle would delete there.
bool OpenedAsWhatItIs(const OpenedFolder& folder, const std::wstring& name, HANDLE opened) {
    return !IsLinkByName(folder, name) || IsLinkHandle(opened);
}

DWORD DeleteChildFile(const OpenedFolder& folder, const std::wstring& name, bool clearReadOnly) {
    DWORD error = 0;
    UniqueHandle file = OpenChildNoFollow(folder.handle.get(), name, EntryKind::kFile,
                                          DELETE | FILE_READ_ATTRIBUTES | FILE_WRITE_ATTRIBUTES, error);
    if (!file) return error;
    if (!OpenedAsWhatItIs(folder, name, file.get())) return kErrorLinkOnPath;
    FILE_BASIC_INFO basic = {};
    if (GetFileInformationByHandleEx(file.get(), FileBasicInfo, &basic, sizeof basic) &&
        (basic.FileAttributes & FILE_ATTRIBUTE_READONLY)) {
        if (!clearReadOnly) return ERROR_ACCESS_DENIED;
        FILE_BASIC_INFO normal = {};
        normal.FileAttributes = FILE_ATTRIBUTE_NORMAL;
        SetFileInformationByHandle(file.get(), FileBasicInfo, &normal, sizeof normal);
    }
    return MarkForDeletion(file.get());
}

// Removes an empty folder, or a folder link as a link.
DWORD RemoveChildFolder(const OpenedFolder& folder, const std::wstring& name) {
    DWORD error = 0;
    UniqueHandle child =
        OpenChildNoFollow(folder.handle.get(), name, EntryKind::kFolder, DELETE | FILE_READ_ATTRIBUTES, error);
    if (!child) return error;
    if (!OpenedAsWhatItIs(folder, name, child.get())) return kErrorLinkOnPath;
    return MarkForDeletion(child.get());
}

void DeleteChildTree(const OpenedFolder& parent, const std::wstring& name, const std::wstring& shownPath,
                     const TreeDeletionEvents& events) {
    const std::wstring path = parent.path.back() == L'\\' ? parent.path + name : parent.path + L"\\" + name;
    if (events.enteringFolder) events.enteringFolder(shownPath.empty() ? path : shownPath);
    DWORD error = 0;
    OpenedFolder folder;
    if (!IsLinkByName(parent, name)) {
        folder.handle = OpenChildNoFollow(parent.handle.get(), name, EntryKind::kFolder,
                                          FILE_LIST_DIRECTORY | FILE_TRAVERSE | FILE_READ_ATTRIBUTES, error);
        if (!folder.handle) return;
    }
    if (!folder.handle || IsLinkHandle(folder.handle.get())) {
        folder.handle.reset();
        if (RemoveChildFolder(parent, name) != 0) DebugLine(L"link left in place (not followed): %s", path.c_str());
        return;
    }
    folder.path = path;
    std::vector<Entry> entries;
    if (!ListEntries(folder.handle.get(), entries)) return;
    for (const Entry& entry : entries) {
        if (entry.attributes & FILE_ATTRIBUTE_DIRECTORY) {
            DeleteChildTree(folder, entry.name, std::wstring(), events);
            continue;
        }
        DWORD fileError = DeleteChildFile(folder, entry.name, true);
        if (fileError != 0 && events.fileNotDeleted) events.fileNotDeleted(path + L"\\" + entry.name, fileError);
    }
    folder.handle.reset();
    if (events.removingFolder) events.removingFolder(shownPath.empty() ? path : shownPath);
    RemoveChildFolder(parent, name);
}

// The folder that holds path, opened without following links, and path's last name.
bool OpenParent(const std::wstring& path, OpenedFolder& parent, std::wstring& name, DWORD& error) {
    std::wstring parentPath;
    if (!SplitLastName(FullPathForWalk(path), parentPath, name)) {
        error = ERROR_BAD_PATHNAME;
        return false;
    }
    parent = OpenFolderNoFollow(parentPath, error);
    if (!parent.handle && error == kErrorLinkOnPath)
        DebugLine(L"not deleted: a link on the way to %s", path.c_str());
    return static_cast<bool>(parent.handle);
}

}  // namespace

DWORD MarkForDeletion(HANDLE handle) {
    FILE_DISPOSITION_INFO disposition = {TRUE};
    return SetFileInformationByHandle(handle, FileDispositionInfo, &disposition, sizeof disposition) ? 0
                                                                                                       : GetLastError();
}

DWORD DeleteFileNoFollow(const std::wstring& path, bool clearReadOnly) {
    OpenedFolder parent;
    std::wstring name;
    DWORD error = 0;
    if (!OpenParent(path, parent, name, error)) return error;
    return DeleteChildFile(parent, name, clearReadOnly);
}

DWORD RemoveEmptyFolderNoFollow(const std::wstring& path) {
    OpenedFolder parent;
    std::wstring name;
    DWORD error = 0;
    if (!OpenParent(path, parent, name, error)) return error;
    return RemoveChildFolder(parent, name);
}

bool DeleteTreeNoFollow(const std::wstring& path, const TreeDeletionEvents& events) {
    OpenedFolder parent;
    std::wstring name;
    DWORD error = 0;
    if (!OpenParent(path, parent, name, error)) {
        if (events.enteringFolder) events.enteringFolder(path);
        return false;
    }
    DeleteChildTree(parent, name, path, events);
    return true;
}

}  // namespace platform
