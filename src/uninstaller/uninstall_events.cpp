#include "uninstaller/uninstall_events.h"

#include <windows.h>

#include "platform/com_support.h"
#include "platform/debug_output.h"
#include "platform/exit_codes.h"
#include "platform/kt_base_log.h"
#include "platform/long_paths.h"
#include "platform/run_policy.h"
#include "platform/text.h"
#include "platform/unique_resource.h"
#include "script/install_journal.h"
#include "script/orv_script_engine.h"
#include "session/install_mgr.h"
#include "uninstaller/install_folder_check.h"
#include "uninstaller/private_copy.h"
#include "uninstaller/uninstall_exit_codes.h"
#include "uninstaller/uninstall_instance.h"
#include "uninstaller/uninstall_page.h"
#include "uninstaller/vouched_files.h"

namespace uninstall {
namespace {

constexpr UINT kInformation = MB_OK | MB_ICONINFORMATION | MB_SETFOREGROUND;
constexpr UINT kStop = MB_OK | MB_ICONSTOP | MB_SETFOREGROUND;

// Runs the script at path; with a digest, only when the bytes read (the very bytes run)
// match it.
ScriptsLoad LoadFile(const std::wstring& path, const char* chunkName, const Sha256* digest) {
    std::string bytes;
    if (!ReadWholeFile(path, bytes)) {
        platform::DebugLine(L"uninstall script missing: %s\r\n", path.c_str());
        return ScriptsLoad::kMissing;
    }
    if (digest && !HashMatches(bytes, *digest)) {
        platform::DebugLine(L"uninstall script is not the one vouched for: %s\r\n", path.c_str());
        return ScriptsLoad::kNotVouched;
    }
    if (!script::ORVScriptEngine::Instance().DoBuffer(bytes.data(), bytes.size(), chunkName)) {
        platform::DebugLine(L"uninstall script does not load: %s\r\n", path.c_str());
        return ScriptsLoad::kMissing;
    }
    return ScriptsLoad::kLoaded;
}

std::wstring ProductName() {
    std::wstring name = script::ORVScriptEngine::Instance().GetGlobalString("global_product_name");
    return name.empty() ? L"Uninstall" : name;
}

std::wstring Caption() { return ProductName() + L" - 卸载"; }

// Debug line and log record always; a box only when someone is meant to see the window.
void Tell(bool headless, const std::wstring& text, UINT type) {
    platform::DebugLine(L"%s\r\n", text.c_str());
    KT_LOG("{}", platform::WideToUtf8(text));
    if (!headless) platform::AskUser(text.c_str(), Caption().c_str(), type);
}

std::wstring RefusalText(FolderVerdict verdict, const std::wstring& stored) {
    const wchar_t* why = verdict == FolderVerdict::kNotThisUninstaller
                             ? L"它不是本卸载程序所在的文件夹"
                             : verdict == FolderVerdict::kSystemFolder ? L"它是系统或用户的文件夹"
                                                                       : L"它不是本机上的完整路径";
    return L"卸载已取消：记录的安装位置“" + stored + L"”不能删除（" + why + L"）。未做任何更改。";
}

}  // namespace

ScriptsLoad LoadUninstallScripts(const std::wstring& folder, const VouchedFiles* vouched) {
    ScriptsLoad settings = LoadFile(folder + L"\\" + kSettingsScriptFile, "Uninst.dar0", vouched ? &vouched->settings : nullptr);
    if (settings != ScriptsLoad::kLoaded) return settings;
    return LoadFile(folder + L"\\" + kUninstallScriptFile, "Uninst.dar1", vouched ? &vouched->script : nullptr);
}

void TellNotVouched(bool headless) {
    Tell(headless, L"卸载程序副本的文件与启动它的卸载程序所核实的不一致，卸载已取消。未做任何更改。", kStop);
}

void TellScriptsMissing(bool headless) {
    Tell(headless, L"卸载程序的脚本（Uninst.dar0、Uninst.dar1）缺失或已损坏，无法卸载。", kStop);
}

bool RunsHeadless(const UninstallSwitches& switches) {
    return switches.silent || !script::ORVScriptEngine::Instance().GetGlobalBoolean("global_uninstall_useui");
}

void TellAnotherUninstallRuns(bool headless) {
    Tell(headless, ProductName() + L" 的卸载程序已在运行，请等它结束。本次未做任何更改。", kInformation);
}

int RunUninstallEvents(const UninstallSwitches& switches, const std::function<void()>& beforePuttingBack) {
    script::ORVScriptEngine& engine = script::ORVScriptEngine::Instance();
    // The private copy runs only what the uninstaller that started it vouched for. A copy of
    // the uninstaller run by hand from a folder of someone's choosing checks what it is given.
    VouchedFiles vouched;
    const bool checked = !switches.vouched.empty() || IsPrivateCopy();
    if (checked && (!ParseVouched(switches.vouched, vouched) || !ProgramIsVouched(vouched))) {
        platform::DebugLine(L"uninstall program is not the one vouched for: %s\r\n", OwnProgramPath().c_str());
        TellNotVouched(switches.silent);
        return kExitNotVouched;
    }
    switch (LoadUninstallScripts(OwnFolder(), checked ? &vouched : nullptr)) {
        case ScriptsLoad::kLoaded:
            break;
        case ScriptsLoad::kNotVouched:
            TellNotVouched(switches.silent);
            return kExitNotVouched;
        case ScriptsLoad::kMissing:
            TellScriptsMissing(switches.silent);
            return platform::kExitScriptsNotLoaded;
    }
    const bool headless = RunsHeadless(switches);
    // Before any event: a second uninstall would run the same removal over the first one's.
    if (!TakeUninstallInstance()) {
        TellAnotherUninstallRuns(headless);
        return kExitAnotherUninstallRuns;
    }
    // An install into the folder that a kill cut short is put back first. Here, in the private
    // copy, with its starter let go first: that may be the cut-short install's Uninstall.exe.
    const bool putBack = script::RecoverInstallJournal(std::wstring(), switches.installFolder, beforePuttingBack);
    engine.SetGlobalBoolean("global_ss_uninstall", headless);
    if (switches.noNetwork) engine.SetGlobalBoolean("global_no_network", true);

    platform::ScopedCoInitialize com;
    session::CInstallMgr& events = session::CInstallMgr::Instance();
    events.BeforeInit();
    const std::wstring stored = engine.GetGlobalString("global_install_path");
    if (stored.empty()) {
        Tell(headless, ProductName() + L" 未安装，没有需要卸载的内容。", kInformation);
        return platform::kExitOk;
    }
    FolderVerdict verdict = CheckInstallFolder(stored, switches.installFolder);
    if (verdict != FolderVerdict::kAccepted) {
        Tell(headless, RefusalText(verdict, stored), kStop);
        return kExitInstallFolderRefused;
    }
    if (!headless) {
        // The page asks, runs the events on its worker and takes the user's reasons.
        bool uninstalled = false;
        const bool startPrompt = !engine.GetGlobalBoolean("global_uninstall_no_start_prompt");
        int exitCode = RunUninstallPage(startPrompt, putBack, uninstalled);
        KT_LOG("{}", uninstalled ? "uninstalled through the page" : "the page ended without an uninstall");
        // The page's window closed before the uninstall began: the user cancelled it.
        if (!uninstalled && exitCode == platform::kExitOk) return platform::kExitCancelledByUser;
        return exitCode;
    }
    events.CallEvent("ORVSE_OnUninstall");
    events.CallEvent("ORVSE_AfterUnintall");
    Tell(headless, ProductName() + L" 已卸载。", kInformation);
    return platform::kExitOk;
}

}  // namespace uninstall
