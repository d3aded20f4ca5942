#include "uninstall/private_copy.h"

#include <objbase.h>

#include <cwchar>

#include "platform/debug_output.h"
#include "platform/unique_resource.h"

namespace uninstall {
namespace {

constexpr wchar_t kCopyName[] = L"Uninstall.exe";

// A folder under the temporary folder that did not exist before this call: its name is a
// new GUID, and CreateDirectoryW fails on a name that is already taken.
std::wstring CreatePrivateFolder() {
    wchar_t temp[MAX_PATH] = {};
    DWORD length = GetTempPathW(MAX_PATH, temp);
    if (length == 0 || length >= MAX_PATH) return L"";
    for (int attempt = 0; attempt < 8; ++attempt) {
        GUID guid;
        if (FAILED(CoCreateGuid(&guid))) return L"";
        wchar_t name[40] = {};
        StringFromGUID2(guid, name, 40);
        std::wstring folder = std::wstring(temp) + L"Uninst" + name;
        if (CreateDirectoryW(folder.c_str(), nullptr)) return folder;
        if (GetLastError() != ERROR_ALREADY_EXISTS) break;
    }
    REPORT_FAILURE(L"CreateDirectory of the uninstaller's own folder failed.");
    return L"";
}

bool CopyInto(const std::wstring& source, const std::wstring& target) {
    if (CopyFileW(source.c_str(), target.c_str(), TRUE)) return true;
    REPORT_FAILURE_DESCRIBED(L"CopyFile %s failed\r\n", source.c_str());
    return false;
}

}  // namespace

std::wstring OwnProgramPath() {
    wchar_t path[MAX_PATH] = {};
    DWORD length = GetModuleFileNameW(nullptr, path, MAX_PATH);
    return length > 0 && length < MAX_PATH ? std::wstring(path, length) : L"";
}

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

    // The copy waits on this process before it deletes this program's file.
    HANDLE self = nullptr;
    if (!DuplicateHandle(GetCurrentProcess(), GetCurrentProcess(), GetCurrentProcess(), &self, SYNCHRONIZE, TRUE, 0)) {
        REPORT_FAILURE(L"DuplicateHandle failed.");
        return false;
    }
    platform::UniqueHandle selfOwner(self);
    std::wstring commandLine = L"\"" + program + L"\" " + extraArguments + L" /WaitFor " +
                               std::to_wstring(reinterpret_cast<ULONG_PTR>(self));
    STARTUPINFOW startup = {};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION started = {};
    // Started in its own folder, so the install folder is nobody's current folder.
    if (!CreateProcessW(program.c_str(), commandLine.data(), nullptr, nullptr, TRUE, 0, nullptr, folder.c_str(),
                        &startup, &started)) {
        REPORT_FAILURE_DESCRIBED(L"CreateProcess %s failed\r\n", program.c_str());
        return false;
    }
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
    wchar_t temp[MAX_PATH] = {};
    DWORD length = GetTempPathW(MAX_PATH, temp);
    const std::wstring prefix = std::wstring(temp, length) + L"Uninst{";
    const std::wstring folder = OwnFolder();
    return length > 0 && folder.size() > prefix.size() &&
           CompareStringOrdinal(folder.c_str(), static_cast<int>(prefix.size()), prefix.c_str(),
                                static_cast<int>(prefix.size()), TRUE) == CSTR_EQUAL &&
           folder.find(L'\\', prefix.size()) == std::wstring::npos;
}

void RemovePrivateCopy() {
    // Anywhere else this program is the product's own file, which the script removes.
    if (!IsPrivateCopy()) return;
    const std::wstring folder = OwnFolder();
    DeleteFileW((folder + L"\\" + kSettingsScriptFile).c_str());
    DeleteFileW((folder + L"\\" + kUninstallScriptFile).c_str());
    const std::wstring program = OwnProgramPath();
    if (!DeleteFileW(program.c_str())) MoveFileExW(program.c_str(), nullptr, MOVEFILE_DELAY_UNTIL_REBOOT);
    SetCurrentDirectoryW(L"\\");  // a folder that is someone's current folder stays
    if (!RemoveDirectoryW(folder.c_str())) MoveFileExW(folder.c_str(), nullptr, MOVEFILE_DELAY_UNTIL_REBOOT);
}

}  // namespace uninstall
