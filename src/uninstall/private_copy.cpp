#include "uninstall/private_copy.h"

#include <objbase.h>

#include <cwchar>
#include <vector>

#include "platform/debug_output.h"
#include "platform/kt_base_log.h"
#include "platform/long_paths.h"
#include "platform/text.h"
#include "platform/unique_resource.h"

namespace uninstall {
namespace {

constexpr wchar_t kCopyName[] = L"Uninstall.exe";
constexpr wchar_t kFolderPrefix[] = L"Uninst{";
// "Uninst" + a GUID in braces + "\" + kCopyName.
constexpr size_t kCopyTailLength = 6 + 38 + 1 + 13;

// The Windows folder's own temporary folder, with its trailing backslash; "" when unknown.
std::wstring WindowsTempFolder() {
    wchar_t windows[MAX_PATH] = {};
    UINT length = GetWindowsDirectoryW(windows, MAX_PATH);
    if (length == 0 || length >= MAX_PATH) return L"";
    std::wstring folder(windows, length);
    if (folder.back() != L'\\') folder += L'\\';
    return folder + L"Temp\\";
}

// Where the copy's folder goes: the temporary folder, unless a program cannot be started
// from there because the path would pass MAX_PATH (process creation takes no longer name);
// then the Windows folder's temporary folder, a short path the elevated uninstaller may write
// to. The copy's folder is new either way, and the copy takes libraries from the system
// folder only.
std::wstring PrivateFolderBase() {
    const std::wstring temp = platform::TempFolder();
    if (!temp.empty() && temp.size() + kCopyTailLength < MAX_PATH) return temp;
    KT_LOG("temporary folder too long to start the uninstaller's copy from ({} units): using the Windows folder's",
           temp.size());
    return WindowsTempFolder();
}

// A folder under base that did not exist before this call: its name is a new GUID, and
// CreateDirectoryW fails on a name that is already taken.
std::wstring CreatePrivateFolder() {
    const std::wstring base = PrivateFolderBase();
    if (base.empty()) {
        REPORT_FAILURE(L"No temporary folder for the uninstaller's own folder.");
        return L"";
    }
    for (int attempt = 0; attempt < 8; ++attempt) {
        GUID guid;
        if (FAILED(CoCreateGuid(&guid))) return L"";
        wchar_t name[40] = {};
        StringFromGUID2(guid, name, 40);
        std::wstring folder = base + L"Uninst" + name;
        if (CreateDirectoryW(folder.c_str(), nullptr)) return folder;
        if (GetLastError() != ERROR_ALREADY_EXISTS) break;
    }
    REPORT_FAILURE(L"CreateDirectory of the uninstaller's own folder failed.");
    return L"";
}

bool CopyInto(const std::wstring& source, const std::wstring& target) {
    if (CopyFileW(platform::ExtendedLengthPath(source).c_str(), target.c_str(), TRUE)) return true;
    REPORT_FAILURE_DESCRIBED(L"CopyFile %s failed\r\n", source.c_str());
    return false;
}

// An inheritable handle that deletes the file when the last handle to it closes (and the
// program started from it has ended). Every later open must share deletion, as the start of
// a program does.
platform::UniqueHandle OpenDeletedOnClose(const std::wstring& path) {
    SECURITY_ATTRIBUTES inherited = {sizeof inherited, nullptr, TRUE};
    HANDLE handle = CreateFileW(path.c_str(), DELETE | SYNCHRONIZE | FILE_READ_ATTRIBUTES,
                                FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, &inherited, OPEN_EXISTING,
                                FILE_FLAG_DELETE_ON_CLOSE, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        platform::DebugLine(L"open for deletion on close failed (%lu): %s\r\n", GetLastError(), path.c_str());
        return {};
    }
    return platform::UniqueHandle(handle);
}

// The attribute list that hands exactly these (inheritable) handles to a new process: not
// the single-instance mutex, the log or anything else this process holds inheritable.
class InheritedHandles {
public:
    explicit InheritedHandles(std::vector<HANDLE> handles) : handles_(std::move(handles)) {
        SIZE_T size = 0;
        InitializeProcThreadAttributeList(nullptr, 1, 0, &size);
        buffer_.resize(size);
        auto* list = reinterpret_cast<LPPROC_THREAD_ATTRIBUTE_LIST>(buffer_.data());
        if (size == 0 || !InitializeProcThreadAttributeList(list, 1, 0, &size)) return;
        initialized_ = true;
        if (UpdateProcThreadAttribute(list, 0, PROC_THREAD_ATTRIBUTE_HANDLE_LIST, handles_.data(),
                                      handles_.size() * sizeof(HANDLE), nullptr, nullptr))
            list_ = list;
    }
    ~InheritedHandles() {
        if (initialized_) DeleteProcThreadAttributeList(reinterpret_cast<LPPROC_THREAD_ATTRIBUTE_LIST>(buffer_.data()));
    }
    InheritedHandles(const InheritedHandles&) = delete;
    InheritedHandles& operator=(const InheritedHandles&) = delete;
    LPPROC_THREAD_ATTRIBUTE_LIST List() const { return list_; }

private:
    std::vector<HANDLE> handles_;  // the list points into this
    std::vector<unsigned char> buffer_;
    bool initialized_ = false;
    LPPROC_THREAD_ATTRIBUTE_LIST list_ = nullptr;
};

std::wstring SystemFolder() {
    wchar_t folder[MAX_PATH] = {};
    UINT length = GetSystemDirectoryW(folder, MAX_PATH);
    return length > 0 && length < MAX_PATH ? std::wstring(folder, length) : L"";
}

bool StartsWithFolder(const std::wstring& folder, const std::wstring& base) {
    const std::wstring prefix = base + kFolderPrefix;
    return !base.empty() && folder.size() > prefix.size() &&
           CompareStringOrdinal(folder.c_str(), static_cast<int>(prefix.size()), prefix.c_str(),
                                static_cast<int>(prefix.size()), TRUE) == CSTR_EQUAL &&
           folder.find(L'\\', prefix.size()) == std::wstring::npos;
}

}  // namespace

std::wstring OwnProgramPath() { return platform::ModuleFileName(nullptr); }

std::wstring OwnFolder() {
    std::wstring path = OwnProgramPath();
    size_t cut = path.rfind(L'\\');
    return cut == std::wstring::npos ? L"" : path.substr(0, cut);
}

bool StartPrivateCopy(const std::wstring& extraArguments) {
    std::wstring folder = CreatePrivateFolder();
    if (folder.empty()) return false;
    const std::wstring source = OwnFolder();
    const std::wstring program = folder + L"\\" + kCopyName;
    if (!CopyInto(OwnProgramPath(), program) ||
        !CopyInto(source + L"\\" + kSettingsScriptFile, folder + L"\\" + kSettingsScriptFile) ||
        !CopyInto(source + L"\\" + kUninstallScriptFile, folder + L"\\" + kUninstallScriptFile))
        return false;

    // The copy inherits this and holds it until it ends: then its program goes. Without it
    // the program goes at the next restart (RemovePrivateCopy). The folder cannot go the same
    // way: its last handle closes while the program's file still exists.
    platform::UniqueHandle programGoes = OpenDeletedOnClose(program);

    // The copy waits on this process before it deletes this program's file.
    HANDLE self = nullptr;
    if (!DuplicateHandle(GetCurrentProcess(), GetCurrentProcess(), GetCurrentProcess(), &self, SYNCHRONIZE, TRUE, 0)) {
        REPORT_FAILURE(L"DuplicateHandle failed.");
        return false;
    }
    platform::UniqueHandle selfOwner(self);
    std::wstring commandLine = L"\"" + program + L"\" " + extraArguments + L" /WaitFor " +
                               std::to_wstring(reinterpret_cast<ULONG_PTR>(self));
    std::vector<HANDLE> handed = {self};
    if (programGoes) handed.push_back(programGoes.get());
    InheritedHandles inherited(handed);
    if (!inherited.List()) {
        REPORT_FAILURE(L"The list of the handles the uninstaller's copy inherits could not be made.");
        return false;
    }
    STARTUPINFOEXW startup = {};
    startup.StartupInfo.cb = sizeof startup;
    startup.lpAttributeList = inherited.List();
    PROCESS_INFORMATION started = {};
    // Started in the system folder: neither the install folder nor its own folder is anybody's
    // current folder.
    const std::wstring current = SystemFolder();
    if (!CreateProcessW(program.c_str(), commandLine.data(), nullptr, nullptr, TRUE, EXTENDED_STARTUPINFO_PRESENT,
                        nullptr, current.empty() ? nullptr : current.c_str(), &startup.StartupInfo, &started)) {
        REPORT_FAILURE_DESCRIBED(L"CreateProcess %s failed\r\n", program.c_str());
        return false;
    }
    KT_LOG("uninstaller's copy started from {}{}", platform::WideToUtf8(folder),
           programGoes ? ", its program removed when it ends" : "");
    CloseHandle(started.hThread);
    CloseHandle(started.hProcess);
    return true;
}

void WaitForStarter(const std::wstring& handleValue, DWORD timeoutMs) {
    if (handleValue.empty()) return;
    ULONG_PTR value = static_cast<ULONG_PTR>(wcstoull(handleValue.c_str(), nullptr, 10));
    HANDLE starter = reinterpret_cast<HANDLE>(value);
    // Only a process handle is waited on: a value that names anything else is ignored.
    if (GetProcessId(starter) == 0) return;
    WaitForSingleObject(starter, timeoutMs);
    CloseHandle(starter);
}

bool IsPrivateCopy() {
    const std::wstring folder = OwnFolder();
    return StartsWithFolder(folder, platform::TempFolder()) || StartsWithFolder(folder, WindowsTempFolder());
}

void RemovePrivateCopy() {
    // Anywhere else this program is the product's own file, which the script removes.
    if (!IsPrivateCopy()) return;
    const std::wstring folder = OwnFolder();
    DeleteFileW((folder + L"\\" + kSettingsScriptFile).c_str());
    DeleteFileW((folder + L"\\" + kUninstallScriptFile).c_str());
    // The handle the starter gave this process removes the program when it ends; where that
    // cannot work, it goes at the next restart, and so does the folder, which still holds the
    // program now. A restart finds nothing to do for what went already.
    const std::wstring program = OwnProgramPath();
    if (!DeleteFileW(program.c_str())) MoveFileExW(program.c_str(), nullptr, MOVEFILE_DELAY_UNTIL_REBOOT);
    SetCurrentDirectoryW(L"\\");  // a folder that is someone's current folder stays
    if (!RemoveDirectoryW(folder.c_str())) MoveFileExW(folder.c_str(), nullptr, MOVEFILE_DELAY_UNTIL_REBOOT);
}

}  // namespace uninstall
