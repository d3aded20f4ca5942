#include "uninstaller/starter_link.h"

#include <cwchar>
#include <vector>

#include "platform/debug_output.h"
#include "platform/kt_base_log.h"
#include "platform/long_paths.h"
#include "platform/no_follow_delete.h"
#include "platform/text.h"
#include "script/restart_deletions.h"
#include "uninstaller/private_copy.h"

namespace uninstall {
namespace {

HANDLE HandleFromValue(const std::wstring& value) {
    if (value.empty()) return nullptr;
    return reinterpret_cast<HANDLE>(static_cast<ULONG_PTR>(wcstoull(value.c_str(), nullptr, 10)));
}

// The file's identity (volume and file index) through an open that neither follows a link
// nor keeps anyone from anything.
bool IdentityOf(const std::wstring& path, DWORD access, platform::UniqueHandle& file,
                BY_HANDLE_FILE_INFORMATION& identity) {
    HANDLE raw = CreateFileW(path.c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                             OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (raw == INVALID_HANDLE_VALUE) return false;
    file.reset(raw);
    return GetFileInformationByHandle(file.get(), &identity) != FALSE;
}

bool SameFile(const BY_HANDLE_FILE_INFORMATION& a, const BY_HANDLE_FILE_INFORMATION& b) {
    return a.dwVolumeSerialNumber == b.dwVolumeSerialNumber && a.nFileIndexHigh == b.nFileIndexHigh &&
           a.nFileIndexLow == b.nFileIndexLow;
}

}  // namespace

StarterLink::StarterLink(const std::wstring& processValue, const std::wstring& pipeValue) {
    // Only a process handle is waited on and only a pipe is written to: a value that names
    // anything else is ignored (and not closed: it is not this link's).
    HANDLE process = HandleFromValue(processValue);
    if (process && GetProcessId(process) != 0) process_.reset(process);
    HANDLE pipe = HandleFromValue(pipeValue);
    if (pipe && pipe != process && GetFileType(pipe) == FILE_TYPE_PIPE) pipe_.reset(pipe);
    // Nothing the copy starts inherits them: the starter's read ends with this copy.
    if (process_) SetHandleInformation(process_.get(), HANDLE_FLAG_INHERIT, 0);
    if (pipe_) SetHandleInformation(pipe_.get(), HANDLE_FLAG_INHERIT, 0);
}

void StarterLink::WaitForStarterEnd(DWORD timeoutMs) const {
    if (process_) WaitForSingleObject(process_.get(), timeoutMs);
}

void StarterLink::TakeOverStartersProgramDeletion() {
    if (!process_ || !StarterWaits()) return;
    std::vector<wchar_t> name(platform::kLongestPath + 1);
    DWORD length = static_cast<DWORD>(name.size());
    if (!QueryFullProcessImageNameW(process_.get(), 0, name.data(), &length)) return;
    platform::UniqueHandle file;
    programKnown_ = IdentityOf(std::wstring(name.data(), length), FILE_READ_ATTRIBUTES, file, program_);
    if (!programKnown_) return;
    script::SetDeletionTaker([this](const std::wstring& path) { return SetStartersProgramAside(path); });
}

bool StarterLink::SetStartersProgramAside(const std::wstring& path) {
    if (!programMoved_.empty() || !IsStartersProgram(path)) return false;
    // Into this copy's own folder, where no program without administrator rights can reach
    // it; a running program's file may be renamed on its volume (not moved to another).
    const std::wstring aside = OwnFolder() + L"\\Starter.exe";
    if (!MoveFileExW(path.c_str(), aside.c_str(), 0)) {
        platform::DebugLine(L"the starter's program cannot be set aside (%lu): %s\r\n", GetLastError(), path.c_str());
        return false;
    }
    programMoved_ = aside;
    KT_LOG("{}  set aside: deleted once the uninstaller that started this copy has ended", platform::WideToUtf8(path));
    return true;
}

bool StarterLink::IsStartersProgram(const std::wstring& path) const {
    platform::UniqueHandle file;
    BY_HANDLE_FILE_INFORMATION identity = {};
    return programKnown_ && IdentityOf(path, FILE_READ_ATTRIBUTES, file, identity) && SameFile(identity, program_);
}

void StarterLink::Report(int exitCode) {
    if (!pipe_) return;
    const DWORD code = static_cast<DWORD>(exitCode);
    DWORD written = 0;
    if (!WriteFile(pipe_.get(), &code, sizeof code, &written, nullptr) || written != sizeof code)
        platform::DebugLine(L"the uninstaller that started this copy was not given its exit code (%lu)\r\n",
                            GetLastError());
    pipe_.reset();
}

void StarterLink::DeleteStartersProgram(DWORD timeoutMs) {
    script::SetDeletionTaker({});
    if (programMoved_.empty()) return;
    WaitForStarterEnd(timeoutMs);
    // Deleted through the handle that shows it is still the starter's file.
    platform::UniqueHandle file;
    BY_HANDLE_FILE_INFORMATION identity = {};
    if (!IdentityOf(programMoved_, DELETE | FILE_READ_ATTRIBUTES, file, identity) || !SameFile(identity, program_)) {
        KT_LOG("not the program of the uninstaller that started this copy, left: {}", platform::WideToUtf8(programMoved_));
        return;
    }
    const DWORD error = platform::MarkForDeletion(file.get());
    if (error == 0) {
        KT_LOG("the program of the uninstaller that started this copy deleted: {}", platform::WideToUtf8(programMoved_));
        return;
    }
    KT_LOG("the program of the uninstaller that started this copy is deleted at the next restart ({}): {}", error,
           platform::WideToUtf8(programMoved_));
    file.reset();
    MoveFileExW(programMoved_.c_str(), nullptr, MOVEFILE_DELAY_UNTIL_REBOOT);
}

}  // namespace uninstall
