// The folder picker through the shell's file dialog in folder mode.
#include "installer/folder_picker.h"

#include <shlobj.h>
#include <shlwapi.h>
#include <shobjidl.h>

#include "platform/com_support.h"

namespace installer {
namespace {

using platform::ComRef;

struct ItemIdList {
    PIDLIST_ABSOLUTE p = nullptr;
    ~ItemIdList() { CoTaskMemFree(p); }
};

struct TaskMemText {
    PWSTR p = nullptr;
    ~TaskMemText() { CoTaskMemFree(p); }
};

}  // namespace

std::wstring PickerStartFolder(const std::wstring& start) {
    std::wstring folder = start;
    if (!PathFileExistsW(folder.c_str())) {
        wchar_t parent[MAX_PATH] = {};
        if (folder.size() < MAX_PATH) {
            wcscpy(parent, folder.c_str());
            PathRemoveFileSpecW(parent);
        }
        folder = parent;
        if (folder.empty() || !PathFileExistsW(folder.c_str())) {
            wchar_t programFiles[MAX_PATH] = {};
            SHGetSpecialFolderPathW(nullptr, programFiles, CSIDL_PROGRAM_FILES, FALSE);
            folder = programFiles;
        }
    }
    return folder;
}

std::optional<std::wstring> PickFolder(HWND owner, const std::wstring& startFolder) {
    ComRef<IFileDialog> dialog;
    if (FAILED(CoCreateInstance(CLSID_FileOpenDialog, nullptr, CLSCTX_INPROC_SERVER, IID_IFileDialog, dialog.put())))
        return std::nullopt;

    ItemIdList start;
    ComRef<IShellItem> startItem;
    if (SUCCEEDED(SHParseDisplayName(startFolder.c_str(), nullptr, &start.p, 0, nullptr)) &&
        SUCCEEDED(SHCreateItemFromIDList(start.p, IID_IShellItem, startItem.put()))) {
        dialog->SetDefaultFolder(startItem.get());
        dialog->SetFolder(startItem.get());
    }
    FILEOPENDIALOGOPTIONS options = 0;
    dialog->GetOptions(&options);
    dialog->SetOptions(options | FOS_PICKFOLDERS);
    if (FAILED(dialog->Show(owner))) return std::nullopt;

    ComRef<IShellItem> chosen;
    if (FAILED(dialog->GetResult(reinterpret_cast<IShellItem**>(chosen.put()))) || !chosen) return std::nullopt;
    TaskMemText path;
    if (FAILED(chosen->GetDisplayName(SIGDN_FILESYSPATH, &path.p)) || !path.p) return std::nullopt;
    return std::wstring(path.p);
}

}  // namespace installer
