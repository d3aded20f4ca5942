// Host functions that launch programs, control services and the session.
#include <windows.h>
#include <shellapi.h>
#include <shlwapi.h>

#include <string>
#include <vector>

#include "platform/debug_output.h"
#include "platform/files.h"
#include "platform/privileges.h"
#include "platform/run_policy.h"
#include "platform/shell_launch.h"
#include "platform/unique_resource.h"
#include "script/install_journal.h"
#include "script/exec_wait.h"
#include "script/machine_wide_steps.h"
#include "script/host_conventions.h"
#include "script/host_functions.h"
#include "script/service_control.h"

namespace script {
namespace {

bool IsVerb(const std::wstring& verb, std::initializer_list<const wchar_t*> names) {
    for (const wchar_t* name : names)
        if (_wcsicmp(verb.c_str(), name) == 0) return true;
    return false;
}

// The shell does not report the outcome of pinning reliably; these count as done.
bool IsPinVerb(const std::wstring& verb) {
    return IsVerb(verb, {L"Startpin", L"Startunpin", L"Taskbarpin", L"Taskbarunpin"});
}

const wchar_t* NullIfEmpty(const std::wstring& text) { return text.empty() ? nullptr : text.c_str(); }

// A started program that outlives the wait: false, with the three plain lines.
bool ReportWaitTimedOut() {
    platform::DebugLine(L"Program wait timed out in fun:%s\r\n", L"Lua_Exec");
    SetLastError(ERROR_TIMEOUT);
    REPORT_FAILURE(L"");
    return false;
}

// ShellExecuteExW, hidden, with the process handle closed again (after waiting, within
// kExecWaitMs, for the program when wait is set). The program's exit code is not read. In
// an unattended run the shell's own error box is not shown (nobody would answer it, and the
// run would wait on it for ever); a debug line names the failure instead. (A program in a
// folder past MAX_PATH is one the shell cannot start.)
bool ShellExecuteHidden(const wchar_t* verb, const std::wstring& file,
                        const std::wstring& parameters, const std::wstring& folder, bool wait) {
    SHELLEXECUTEINFOW info{};
    info.cbSize = sizeof info;
    info.fMask = SEE_MASK_NOCLOSEPROCESS | (platform::IsUnattended() ? SEE_MASK_FLAG_NO_UI : 0);
    info.lpVerb = verb;
    info.lpFile = file.c_str();
    info.lpParameters = parameters.c_str();
    info.lpDirectory = NullIfEmpty(folder);
    info.nShow = SW_HIDE;
    bool started = ShellExecuteExW(&info) != FALSE;
    if (!started) platform::DebugLine(L"ShellExecuteEx %s failed, error %lu", file.c_str(), GetLastError());
    platform::UniqueHandle process(info.hProcess);
    if (started && wait && process && WaitForSingleObject(process.get(), kExecWaitMs) == WAIT_TIMEOUT)
        return ReportWaitTimedOut();
    return started;
}

// WinExec values above 31 mean the shell process was started; lower ones are errors.
bool StartedViaExplorer(const std::wstring& file, const std::wstring& parameters) {
    return platform::LaunchViaExplorer(file, parameters) > 31;
}

}  // namespace

int Lua_Exec(lua_State* L) {
    std::wstring file = ArgText(L, 1);
    std::wstring verb = ArgText(L, 2);
    std::wstring parameters, folder;
    if (!PathIsURLW(file.c_str())) {
        file = ExpandPath(file);
        if (!PathFileExistsW(file.c_str())) {
            bool nothingToUnpin = IsVerb(verb, {L"Startunpin", L"Taskbarunpin"});
            if (!nothingToUnpin) ReportNotExists(L"Lua_Exec", file);
            return PushBoolean(L, nothingToUnpin);
        }
        parameters = ArgText(L, 3);
        folder = platform::FolderOf(file);
    }
    EndIfMachineWideProgram(L"Lua_Exec", file, verb);
    // The shell finds the pin verbs' commands in HKEY_CLASSES_ROOT, which merges in the
    // user's HKCU\Software\Classes even for an elevated process (only COM activation leaves
    // per-user registrations out): any program of the user could put a command there and
    // have it run with our rights. Elevated, they are not run; pins count as done anyway.
    if (IsPinVerb(verb) && platform::RunsElevated()) {
        platform::DebugLine(L"Shell verb %s not run elevated: %s", verb.c_str(), file.c_str());
        return PushBoolean(L, true);
    }
    bool result;
    if (ArgFlag(L, 5)) {
        result = StartedViaExplorer(file, parameters);
    } else if (ArgFlag(L, 4)) {
        result = ShellExecuteHidden(nullptr, file, parameters, folder, true);
    } else {
        HINSTANCE code = ShellExecuteW(nullptr, NullIfEmpty(verb), file.c_str(), parameters.c_str(),
                                       NullIfEmpty(folder), SW_SHOWNORMAL);
        result = reinterpret_cast<INT_PTR>(code) > 32 || IsPinVerb(verb);
    }
    return PushBoolean(L, result);
}

int Lua_ExplorerExec(lua_State* L) {
    return PushBoolean(L, StartedViaExplorer(ArgText(L, 1), ArgText(L, 2)));
}

int Lua_ShellExec(lua_State* L) {
    EndIfMachineWideProgram(L"Lua_ShellExec", ExpandPath(ArgText(L, 1)), L"open");
    return PushBoolean(L, ShellExecuteHidden(L"open", ArgText(L, 1), ArgText(L, 2), L"", false));
}

int Lua_SCM(lua_State* L) {
    EndIfPerUser(L"Lua_SCM", L"control the service " + ArgText(L, 1));
    if (InstallJournal* journal = ActiveJournal()) journal->WillChangeService(ArgText(L, 1));
    return PushBoolean(L, ControlServiceAndWait(ArgText(L, 1), ArgText(L, 2)));
}

int Lua_EnablePrivilege(lua_State* L) {
    // Both read from the top of the stack: the name below the flag.
    int top = lua_gettop(L);
    std::wstring name = ArgText(L, top >= 2 ? top - 1 : top + 1);
    bool enable = ArgFlag(L, top >= 1 ? top : 1);
    return PushBoolean(L, platform::SetProcessPrivilege(name.c_str(), enable));
}

int Lua_ExitWindows(lua_State* L) {
    platform::SetProcessPrivilege(L"SeShutdownPrivilege", true);
    UINT flags = static_cast<UINT>(ArgInteger(L, 1));
    DWORD reason = static_cast<DWORD>(ArgInteger(L, 2));
    return PushBoolean(L, ExitWindowsEx(flags, reason) != FALSE);
}

}  // namespace script
