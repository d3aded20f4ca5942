#include "uninstaller/private_copy.h"

#include <objbase.h>
#include <sddl.h>

#include <cwchar>
#include <vector>

#include "platform/debug_output.h"
#include "platform/install_scope.h"
#include "platform/kt_base_log.h"
#include "platform/long_paths.h"
#include "platform/text.h"
#include "platform/unique_resource.h"
#include "uninstaller/uninstall_exit_codes.h"

namespace uninstall {
namespace {

constexpr wchar_t kCopyName[] = L"Uninstall.exe";
constexpr wchar_t kFolderPrefix[] = L"Uninst{";

// A folder under the base that did not exist before this call, made with the private
// descriptor: its name is a new GUID, and CreateDirectoryW fails on a name that is already
// taken (then another GUID is tried).
std::wstring CreatePrivateFolder() {
    const std::wstring base = PrivateFolderBase();
    if (base.empty()) {
        REPORT_FAILURE(L"No Windows folder for the uninstaller's own folder.");
        return L"";
    }
    // A per-user copy's folder takes the user's temporary folder's rights: administrators
    // only would lock out its own user, and no one but Administrators may own a folder as
    // Administrators.
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    if (!platform::IsPerUserInstall() &&
        !ConvertStringSecurityDescriptorToSecurityDescriptorW(kPrivateFolderSddl, SDDL_REVISION_1, &descriptor,
                                                              nullptr)) {
        REPORT_FAILURE(L"The descriptor of the uninstaller's own folder could not be made.");
        return L"";
    }
    platform::UniqueLocal descriptorOwner(descriptor);
    SECURITY_ATTRIBUTES attributes = {sizeof attributes, descriptor, FALSE};
    for (int attempt = 0; attempt < 8; ++attempt) {
        GUID guid;
        if (FAILED(CoCreateGuid(&guid))) return L"";
        wchar_t name[40] = {};
        StringFromGUID2(guid, name, 40);
        std::wstring folder = base + L"Uninst" + name;
        if (CreateDirectoryW(folder.c_str(), &attributes)) return folder;
        if (GetLastError() != ERROR_ALREADY_EXISTS) break;
    }
    REPORT_FAILURE(L"CreateDirectory of the uninstaller's own folder failed.");
    return L"";
}

// Writes bytes into a new file at path. A name already taken fails: a file planted there
// is never written through (it may be a hard or symbolic link to someone else's file).
bool WriteNewFile(const std::wstring& path, const std::string& bytes) {
    HANDLE raw = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                             FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (raw == INVALID_HANDLE_VALUE) {
        platform::DebugLine(L"the uninstaller's copy cannot be written (%lu): %s\r\n", GetLastError(), path.c_str());
        return false;
    }
    platform::UniqueHandle file(raw);
    DWORD written = 0;
    if (!WriteFile(file.get(), bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr) ||
        written != bytes.size()) {
        platform::DebugLine(L"the uninstaller's copy cannot be written (%lu): %s\r\n", GetLastError(), path.c_str());
        return false;
    }
    return true;
}

// The copy's program, opened to be deleted when the last handle closes (when the copy has
// ended) and to be neither written nor renamed nor deleted by anyone while it is open: the
// program started from it is the one read through it. A program's start opens its file
// for reading, sharing deletion: it shares this. The handle is inheritable: the copy holds it
// to its end.
platform::UniqueHandle OpenProgramHeld(const std::wstring& path) {
    SECURITY_ATTRIBUTES inherited = {sizeof inherited, nullptr, TRUE};
    HANDLE handle = CreateFileW(path.c_str(), GENERIC_READ | DELETE | SYNCHRONIZE, FILE_SHARE_READ, &inherited,
                                OPEN_EXISTING, FILE_FLAG_DELETE_ON_CLOSE | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        platform::DebugLine(L"the uninstaller's copy cannot be held (%lu): %s\r\n", GetLastError(), path.c_str());
        return {};
    }
    return platform::UniqueHandle(handle);
}

// Whether the file open as file holds exactly bytes (read from its start).
bool HoldsExactly(HANDLE file, const std::string& bytes) {
    LARGE_INTEGER size = {};
    if (!GetFileSizeEx(file, &size) || static_cast<ULONGLONG>(size.QuadPart) != bytes.size()) return false;
    std::string read(bytes.size(), '\0');
    DWORD got = 0;
    LARGE_INTEGER start = {};
    return SetFilePointerEx(file, start, nullptr, FILE_BEGIN) &&
           ReadFile(file, read.data(), static_cast<DWORD>(read.size()), &got, nullptr) && got == read.size() &&
           read == bytes;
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

// GetSystemWindowsDirectoryW: on a terminal server GetWindowsDirectoryW may name a folder of
// the user's own.
std::wstring PrivateFolderBase() {
    // A per-user uninstaller cannot write the Windows folder's Temp. It runs with the user's
    // own rights, and so does everything that could write the user's temporary folder: a
    // copy there has nothing to defend that the user's other programs could not do anyway.
    if (platform::IsPerUserInstall()) {
        wchar_t temp[MAX_PATH + 1] = {};
        DWORD length = GetTempPathW(MAX_PATH + 1, temp);
        return length > 0 && length <= MAX_PATH ? std::wstring(temp, length) : L"";
    }
    wchar_t windows[MAX_PATH] = {};
    UINT length = GetSystemWindowsDirectoryW(windows, MAX_PATH);
    if (length == 0 || length >= MAX_PATH) return L"";
    std::wstring folder(windows, length);
    if (folder.back() != L'\\') folder += L'\\';
    return folder + L"Temp\\";
}

std::wstring OwnFolder() {
    std::wstring path = OwnProgramPath();
    size_t cut = path.rfind(L'\\');
    return cut == std::wstring::npos ? L"" : path.substr(0, cut);
}

CopyStart RunPrivateCopy(const std::wstring& extraArguments, int& copyExitCode) {
    // What is vouched for is what this process reads now, from beside itself.
    const std::wstring source = OwnFolder();
    std::string program, settings, script;
    VouchedFiles vouched;
    if (!ReadWholeFile(OwnProgramPath(), program) || !ReadWholeFile(source + L"\\" + kSettingsScriptFile, settings) ||
        !ReadWholeFile(source + L"\\" + kUninstallScriptFile, script)) {
        REPORT_FAILURE(L"The uninstaller's files could not be read for its copy.");
        return CopyStart::kNotMade;
    }
    if (!HashSha256(program, vouched.program) || !HashSha256(settings, vouched.settings) ||
        !HashSha256(script, vouched.script)) {
        REPORT_FAILURE(L"The uninstaller's files could not be hashed.");
        return CopyStart::kNotMade;
    }

    const std::wstring folder = CreatePrivateFolder();
    if (folder.empty()) return CopyStart::kNotMade;
    platform::DebugLine(L"uninstaller's private folder made: %s\r\n", folder.c_str());
    const std::wstring programPath = folder + L"\\" + kCopyName;
    const std::wstring settingsPath = folder + L"\\" + kSettingsScriptFile;
    const std::wstring scriptPath = folder + L"\\" + kUninstallScriptFile;
    // What this process made goes again when the copy does not start; anything else is left.
    std::vector<std::wstring> written;
    platform::ScopeExit removeWritten([&] {
        for (const std::wstring& path : written) DeleteFileW(path.c_str());
        RemoveDirectoryW(folder.c_str());
    });
    for (const auto& [path, bytes] : {std::pair{&programPath, &program}, std::pair{&settingsPath, &settings},
                                      std::pair{&scriptPath, &script}}) {
        if (!WriteNewFile(*path, *bytes)) return CopyStart::kNotMade;
        written.push_back(*path);
    }

    // From here to the copy's end nobody can change or replace its program: the copy starts
    // from the bytes checked through this handle.
    platform::UniqueHandle programHeld = OpenProgramHeld(programPath);
    if (!programHeld) return CopyStart::kNotMade;
    if (!HoldsExactly(programHeld.get(), program)) {
        platform::DebugLine(L"the uninstaller's copy is not what was written: %s\r\n", programPath.c_str());
        return CopyStart::kNotVouched;
    }

    // The copy waits on this process before it deletes this program's file, and finds that
    // file through it.
    HANDLE self = nullptr;
    if (!DuplicateHandle(GetCurrentProcess(), GetCurrentProcess(), GetCurrentProcess(), &self,
                         SYNCHRONIZE | PROCESS_QUERY_LIMITED_INFORMATION, TRUE, 0)) {
        REPORT_FAILURE(L"DuplicateHandle failed.");
        return CopyStart::kNotMade;
    }
    platform::UniqueHandle selfOwner(self);
    // The copy writes its exit code into this pipe; this process ends with it.
    SECURITY_ATTRIBUTES inheritable = {sizeof inheritable, nullptr, TRUE};
    HANDLE readRaw = nullptr, writeRaw = nullptr;
    if (!CreatePipe(&readRaw, &writeRaw, &inheritable, 0)) {
        REPORT_FAILURE(L"CreatePipe failed.");
        return CopyStart::kNotMade;
    }
    platform::UniqueHandle resultRead(readRaw), resultWrite(writeRaw);
    SetHandleInformation(resultRead.get(), HANDLE_FLAG_INHERIT, 0);
    std::wstring commandLine = L"\"" + programPath + L"\" " + extraArguments + L" /WaitFor " +
                               std::to_wstring(reinterpret_cast<ULONG_PTR>(self)) + L" /ReportTo " +
                               std::to_wstring(reinterpret_cast<ULONG_PTR>(resultWrite.get())) + L" /Vouched " +
                               FormatVouched(vouched);
    InheritedHandles inherited({self, programHeld.get(), resultWrite.get()});
    if (!inherited.List()) {
        REPORT_FAILURE(L"The list of the handles the uninstaller's copy inherits could not be made.");
        return CopyStart::kNotMade;
    }
    STARTUPINFOEXW startup = {};
    startup.StartupInfo.cb = sizeof startup;
    startup.lpAttributeList = inherited.List();
    PROCESS_INFORMATION process = {};
    // Started in the system folder: neither the install folder nor its own folder is anybody's
    // current folder.
    const std::wstring current = SystemFolder();
    // Made suspended: it runs once this process has said it started it (and where from).
    if (!CreateProcessW(programPath.c_str(), commandLine.data(), nullptr, nullptr, TRUE,
                        EXTENDED_STARTUPINFO_PRESENT | CREATE_SUSPENDED, nullptr,
                        current.empty() ? nullptr : current.c_str(), &startup.StartupInfo, &process)) {
        REPORT_FAILURE_DESCRIBED(L"CreateProcess %s failed\r\n", programPath.c_str());
        return CopyStart::kNotMade;
    }
    platform::UniqueHandle copyProcess(process.hProcess), copyThread(process.hThread);
    KT_LOG("uninstaller's copy started from {}, its program removed when it ends", platform::WideToUtf8(folder));
    platform::DebugLine(L"uninstaller's copy started: %s\r\n", folder.c_str());
    if (ResumeThread(copyThread.get()) == static_cast<DWORD>(-1)) {
        REPORT_FAILURE(L"ResumeThread of the uninstaller's copy failed.");
        TerminateProcess(copyProcess.get(), kExitUninstallNotStarted);
        WaitForSingleObject(copyProcess.get(), INFINITE);
        return CopyStart::kNotMade;
    }
    removeWritten.Dismiss();

    // Only the copy holds the write end now: the read ends when the copy has written its code
    // or has ended without (then its own exit code is the result).
    resultWrite.reset();
    DWORD code = 0, got = 0;
    if (!ReadFile(resultRead.get(), &code, sizeof code, &got, nullptr) || got != sizeof code) {
        WaitForSingleObject(copyProcess.get(), INFINITE);
        if (!GetExitCodeProcess(copyProcess.get(), &code)) code = kExitUninstallNotStarted;
    }
    copyExitCode = static_cast<int>(code);
    return CopyStart::kStarted;
}

bool ProgramIsVouched(const VouchedFiles& vouched) {
    std::string program;
    return ReadWholeFile(OwnProgramPath(), program) && HashMatches(program, vouched.program);
}

bool IsPrivateCopy() {
    const std::wstring folder = OwnFolder();
    return StartsWithFolder(folder, PrivateFolderBase());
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
