#include "script/machine_wide_steps.h"

#include <windows.h>

#include <cstdlib>

#include "platform/debug_output.h"
#include "platform/exit_codes.h"
#include "platform/install_scope.h"
#include "platform/kt_base_log.h"
#include "platform/run_outcome.h"
#include "platform/run_policy.h"
#include "platform/text.h"

namespace script {
namespace {

bool SameText(const std::wstring& a, const wchar_t* b) { return _wcsicmp(a.c_str(), b) == 0; }

std::wstring SystemFolder() {
    wchar_t folder[MAX_PATH] = {};
    UINT length = GetSystemDirectoryW(folder, MAX_PATH);
    return length > 0 && length < MAX_PATH ? std::wstring(folder, length) : L"";
}

// Does not return: the run ends as a failed install (the journal's exit hook puts back
// what the install changed).
[[noreturn]] void EndNeedingAdministrator(const wchar_t* function, const std::wstring& what) {
    platform::DebugLine(L"Fun:%s, a per-user install cannot %s: it needs administrator rights\r\n", function,
                        what.c_str());
    KT_LOG("a per-user install cannot {}: it needs administrator rights; the install ends as failed",
           platform::WideToUtf8(what));
    // The installer's and the uninstaller's alike.
    const std::wstring text = L"此步骤需要管理员权限，而本产品按用户安装、不请求管理员权限：\r\n" + what +
                              L"\r\n程序已停止。";
    platform::AskUser(text.c_str(), L"需要管理员权限", MB_ICONERROR);
    std::exit(platform::FinalExitCode(platform::kExitInstallFailed));
}

}  // namespace

void EndIfPerUser(const wchar_t* function, const std::wstring& what) {
    if (platform::IsPerUserInstall()) EndNeedingAdministrator(function, what);
}

void EndIfMachineRegistry(const wchar_t* function, const std::wstring& rootName, const std::wstring& subkey) {
    if (!platform::IsPerUserInstall()) return;
    // HKEY_CLASSES_ROOT writes land in HKLM\Software\Classes wherever the key is there:
    // per-user classes go to HKCU\Software\Classes by name.
    for (const wchar_t* machine : {L"HKLM", L"HKU", L"HKCR", L"HKCC"})
        if (rootName == machine) EndNeedingAdministrator(function, L"change " + rootName + L"\\" + subkey);
}

void EndIfMachineWideProgram(const wchar_t* function, const std::wstring& file, const std::wstring& verb) {
    if (!platform::IsPerUserInstall()) return;
    if (SameText(verb, L"runas")) EndNeedingAdministrator(function, L"start " + file + L" as administrator");
    const std::wstring system = SystemFolder();
    for (const wchar_t* tool : {L"sc.exe", L"netsh.exe"}) {
        const std::wstring path = system + L"\\" + tool;
        if (!system.empty() && CompareStringOrdinal(file.c_str(), -1, path.c_str(), -1, TRUE) == CSTR_EQUAL)
            EndNeedingAdministrator(function, L"start " + file + L" (services and firewall rules are the machine's)");
    }
}

}  // namespace script
