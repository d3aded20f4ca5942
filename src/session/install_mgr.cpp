// The install manager: the five script events under one lock, and the end of the tool
// programs before the files are replaced.
#include "session/install_mgr.h"

#include <windows.h>
#include <shlwapi.h>

#include "platform/files.h"
#include "platform/kt_base_log.h"
#include "platform/process_kill.h"
#include "platform/text.h"
#include "platform/unique_resource.h"
#include "script/install_journal.h"
#include "script/made_folders.h"
#include "script/orv_script_engine.h"

namespace session {
namespace {

constexpr DWORD kAllProcessAccess = 0x1FFFFF;
constexpr UINT kToolExitCode = 10000;

bool IsSubfolder(const WIN32_FIND_DATAW& entry) { return entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY; }

// Case-sensitive on purpose: only ".exe" as the product ships its tools.
bool IsToolProgram(const WIN32_FIND_DATAW& entry) {
    return !(entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) &&
           wcscmp(PathFindExtensionW(entry.cFileName), L".exe") == 0;
}

void KillToolsIn(const std::wstring& sub) {
    platform::ForEachDirectoryEntry(sub + L"\\*.*", [](const WIN32_FIND_DATAW& entry) {
        if (!IsToolProgram(entry)) return;
        KT_LOG("2:----{}", platform::WideToAnsi(entry.cFileName));
        CInstallMgr::KillProcessesByName({entry.cFileName});
    });
}

}  // namespace

CInstallMgr& CInstallMgr::Instance() {
    static CInstallMgr manager;
    return manager;
}

void CInstallMgr::BeforeInit() { RunEvent("ORVSE_BeforeInit", false); }
void CInstallMgr::BeforeInstall() { RunEvent("ORVSE_BeforeInstall", false); }
// The install is one transaction from the start of its install event to the end of the event
// that completes it (services, firewall rules, the report): whatever ends the run in
// between puts back what it changed. After it the product is in place: the folders made
// for it stay, whatever ends the run after this.
void CInstallMgr::OnInstall() {
    script::ORVScriptEngine& engine = script::ORVScriptEngine::Instance();
    // A product may do without (the settings' global_no_install_journal = true).
    if (!engine.GetGlobalBoolean("global_no_install_journal"))
        script::BeginInstallJournal(engine.GetGlobalString("global_product_name_inner"),
                                    engine.GetGlobalString("global_install_path"));
    RunEvent("ORVSE_OnInstall", true);
}
void CInstallMgr::BeforeComplete() {
    RunEvent("ORVSE_BeforeComplete", false);
    script::CommitInstallJournal();
    script::KeepMadeFolders();
}
void CInstallMgr::AfterComplete() { RunEvent("ORVSE_AfterComplete", false); }
void CInstallMgr::CallEvent(const char* event) { RunEvent(event, false); }

bool CInstallMgr::TryRunLocked(const std::function<void()>& work) {
    std::unique_lock<std::recursive_mutex> guard(lock_, std::try_to_lock);
    if (!guard.owns_lock()) return false;
    work();
    return true;
}

void CInstallMgr::RunEvent(const char* event, bool endToolsFirst) {
    // A script error inside the event ends the process from the traceback handler, so the
    // lock is never left held by a running installer.
    std::lock_guard<std::recursive_mutex> guard(lock_);
    if (endToolsFirst) KillAllToolProcess();
    script::ORVScriptEngine::Instance().CallEvent(event);
}

void CInstallMgr::KillAllToolProcess() {
    std::wstring tools =
        script::ORVScriptEngine::Instance().GetGlobalString("global_install_path") + L"\\" + L"Tools\\";
    KT_LOG("strAppPath:{}", platform::WideToUtf8(tools));
    platform::ForEachDirectoryEntry(tools + L"\\*.*", [&](const WIN32_FIND_DATAW& entry) {
        if (!IsSubfolder(entry)) return;
        std::wstring sub = tools + entry.cFileName;
        KT_LOG("{}", platform::WideToAnsi(sub));
        KillToolsIn(sub);
    });
}

void CInstallMgr::KillProcessesByName(const std::vector<std::wstring>& names) {
    // The walk leaves out this process: an installer named like a tool goes on. Nothing is
    // waited for: the event runs at once.
    platform::EndProcessesWhere({kAllProcessAccess, kToolExitCode, 0}, [&](const PROCESSENTRY32W& process, HANDLE) {
        for (const std::wstring& name : names)
            if (_wcsicmp(process.szExeFile, name.c_str()) == 0) return true;
        return false;
    });
}

}  // namespace session
