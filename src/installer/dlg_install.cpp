// The installer window up to the start of the install: initialisation, the first view's
// controls, the checks of the install button, and closing.
#include "installer/dlg_install.h"

#include <shellapi.h>

#include <utility>
#include <vector>

#include "platform/debug_output.h"
#include "platform/exit_codes.h"
#include "platform/text.h"
#include "script/made_folders.h"
#include "session/script_state.h"
#include "stats/kt_stat_module.h"
#include "installer/folder_picker.h"
#include "installer/install_folder.h"
#include "session/install_mgr.h"
#include "session/put_back_line.h"

namespace installer {
namespace {

constexpr WORD kWindowIconId = 128;
constexpr wchar_t kLeaveQuestion[] = L"您确定要退出安装程序？";
constexpr wchar_t kLeaveCaption[] = L"提醒";
// The statistics actions of the install button: desktop launch and autostart chosen or not.
constexpr int kActionDesktopLaunch = 25103;
constexpr int kActionNoDesktopLaunch = 25104;
constexpr int kActionAutoStartup = 25105;
constexpr int kActionNoAutoStartup = 25106;

using session::Engine;
constexpr wchar_t kProgressLabelFormat[] = L"安装中...  (%d％)";

// The first "$name$" of text with the global it names put in for every occurrence; the
// text unchanged when there is no such pair or the global is empty.
std::wstring SubstituteGlobal(const std::wstring& text) {
    std::size_t open = text.find(L'$');
    if (open == std::wstring::npos) return text;
    std::size_t close = text.find(L'$', open + 1);
    if (close == std::wstring::npos) return text;
    const std::wstring token = text.substr(open, close - open + 1);
    const std::string name = platform::WideToAnsi(text.substr(open + 1, close - open - 1));
    platform::DebugLine(L"%hs", name.c_str());
    const std::wstring value = Engine().GetGlobalString(name.c_str());
    if (value.empty()) return text;
    std::wstring result = text;
    for (std::size_t at = result.find(token); at != std::wstring::npos; at = result.find(token, at + value.size()))
        result.replace(at, token.size(), value);
    return result;
}

bool IsSelected(const toolkit::Option* option) { return option && option->IsSelected(); }

}  // namespace

CDlgInstall::CDlgInstall(std::function<void()> notifyInstallFinished, bool passive, bool putBack)
    : StagedPage(kInstallDoneMessage),
      notifyInstallFinished_(std::move(notifyInstallFinished)),
      passive_(passive),
      putBack_(putBack) {}

CDlgInstall::~CDlgInstall() = default;

void CDlgInstall::InitWindow() {
    SetIconsFromResource(kWindowIconId);
    SetWindowTextW(GetHWND(), (Engine().GetGlobalString("global_product_name") + L"安装").c_str());
    LookUpControls();
    if (Engine().GetGlobalInteger("global_app_id") != kAnimatedAppId && initView_) {
        if (toolkit::Control* search = FindSubControl(initView_, L"InstallSearchServer")) search->SetVisible(false);
    }
    ApplyMonitorDpi();
    InitViewOptions();
    ShowPutBackLine();
    CenterWindow();
    if (passive_) PostMessageW(GetHWND(), kPassiveStartMessage, 0, 0);
}

void CDlgInstall::LookUpControls() {
    tab_ = FindControlAs<toolkit::TabLayout>(L"TabMain");
    initView_ = FindControlAs<toolkit::Container>(L"VertInitView");
    installView_ = FindControlAs<toolkit::Container>(L"VertInstallView");
    completeView_ = FindControlAs<toolkit::Container>(L"VertCompleteView");
    captionStrip_ = FindControlAs<toolkit::Container>(L"HorizCaptionBtn");
    installButton_ = FindSubControlAs<toolkit::Button>(initView_, L"BtnInstall");
    pathBox_ = FindSubControlAs<toolkit::RichEdit>(initView_, L"EditInstallPath");
    desktopOption_ = FindSubControlAs<toolkit::Option>(initView_, L"CheckDesktopLaunch");
    autostartOption_ = FindSubControlAs<toolkit::Option>(initView_, L"CheckAutoStartup");
    licenceOption_ = FindSubControlAs<toolkit::Option>(initView_, L"CheckLicence");
    UseProgress(FindSubControlAs<toolkit::Progress>(installView_, L"ProgressInstall"),
                FindSubControlAs<toolkit::Label>(installView_, L"LabelInstallValue"), kProgressLabelFormat);
    numberRow_ = FindSubControlAs<toolkit::Container>(completeView_, L"HorizNumber");
    startButton_ = FindSubControlAs<toolkit::Button>(completeView_, L"BtnStart");
}

void CDlgInstall::ApplyMonitorDpi() { SetAllWindowsDpi(MonitorDpiSnapped()); }

void CDlgInstall::InitViewOptions() {
    if (!initView_) return;
    if (autostartOption_) {
        autostartOption_->SetVisible(Engine().GetGlobalBoolean("global_startup_check_visable"));
        autostartOption_->Selected(Engine().GetGlobalBoolean("global_startup_check"), true);
    }
    if (!pathBox_) return;
    const std::wstring text = pathBox_->Text();
    platform::DebugLine(L"%s", text.c_str());
    if (text.empty()) return;
    const std::wstring substituted = SubstituteGlobal(text);
    if (substituted == text) return;
    pathBox_->SetText(substituted);
    platform::DebugLine(L"-----------------------------");
    platform::DebugLine(L"%s", substituted.c_str());
    platform::DebugLine(L"-----------------------------");
}

// The skin's line (hidden until now, an alert for screen readers) with its text: nobody
// watches a passive window, so it shows nothing there.
void CDlgInstall::ShowPutBackLine() {
    if (!putBack_ || passive_ || !initView_) return;
    toolkit::Control* line = FindSubControl(initView_, L"LabelPutBack");
    if (!line) return;
    line->SetText(session::kPutBackLine);
    line->SetVisible(true);
}

void CDlgInstall::Notify(const toolkit::Notification& n) {
    const std::wstring name = n.sender ? n.sender->Name() : std::wstring();
    if (n.type == L"click") {
        if (name == L"BtnClose") OnCloseClicked();
        else if (name == L"BtnLicenceLink") OnLicenceLink();
        else if (name == L"BtnInstall") OnInstallClicked();
        else if (name == L"BtnSelectPath") OnSelectPath();
        else if (name == L"BtnStart") LaunchProduct();
    } else if (n.type == L"selectchanged" && name == L"CheckLicence") {
        OnLicenceChanged();
    }
    StagedPage::Notify(n);  // "minbtn" and the timers
}

void CDlgInstall::OnLicenceChanged() {
    if (licenceOption_ && installButton_) installButton_->SetEnabled(licenceOption_->IsSelected());
}

void CDlgInstall::OnLicenceLink() {
    if (stage_ != Stage::kChoosing) return;
    const std::wstring url = Engine().GetGlobalString("global_licence_url");
    ShellExecuteW(nullptr, nullptr, url.c_str(), nullptr, nullptr, SW_SHOWNORMAL);
}

void CDlgInstall::OnSelectPath() {
    if (stage_ != Stage::kChoosing || !pathBox_) return;
    std::wstring start = pathBox_->Text();
    if (start.empty()) start = L"$global_install_path$";
    start = PickerStartFolder(start);
    platform::DebugLine(L"%s", start.c_str());
    std::optional<std::wstring> chosen = PickFolder(GetHWND(), start);
    if (!chosen) return;
    pathBox_->SetText(FolderWithBaseName(*chosen, Engine().GetGlobalString("global_install_basepath")));
}

void CDlgInstall::OnInstallClicked() {
    if (stage_ != Stage::kChoosing || !pathBox_) return;
    // Busy from here: the checks' boxes and the before-install event's run inside this call,
    // and a press that reaches the button meanwhile (a screen reader's) must not start
    // another install.
    stage_ = Stage::kStarting;
    if (!AcceptInstall()) stage_ = Stage::kChoosing;
}

bool CDlgInstall::AcceptInstall() {
    // Handed on resolved: the product's uninstaller refuses a folder recorded with "." or
    // ".." steps, and a relative path names no folder.
    // The same check as a silent install's: a folder the product's uninstaller would refuse, or
    // one that users without administrator rights may change, is refused here.
    PreparedFolder folder = PrepareInstallFolder(pathBox_->Text());
    if (folder.path.empty()) {
        platform::DebugLine(L"install folder refused because %s", folder.refusal.c_str());
        Refuse(kInvalidInstallPathText, kErrorCaption, MB_ICONWARNING, platform::kExitInstallFailed);
        return false;
    }
    const std::wstring& path = folder.path;
    WriteChoices(path);
    if (!CheckBackupFolder()) return false;
    if (!CheckFreeSpace(path)) return false;
    // From here the install runs: if it ends before it is in place, what was made for it goes.
    script::RecordMadeFolders(folder.made);
    session::CInstallMgr::Instance().BeforeInstall();
    if (!StartInstall()) return false;
    ReportOptionActions();
    return true;
}

void CDlgInstall::WriteChoices(const std::wstring& path) {
    Engine().SetGlobalString(platform::WideToAnsi(pathBox_->UserData()).c_str(), WithoutTrailingBackslash(path));
    for (toolkit::Control* control : FindSubControlsByClass(initView_, L"Option")) {
        auto* option = dynamic_cast<toolkit::Option*>(control);
        if (option) Engine().SetGlobalBoolean(platform::WideToAnsi(option->UserData()).c_str(), option->IsSelected());
    }
}

bool CDlgInstall::CheckBackupFolder() {
    const std::wstring backup = Engine().GetGlobalString("BackUpPath");
    if (backup.empty()) return true;
    platform::DebugLine(L"backpath = %s", backup.c_str());
    if (IsUsableFolder(backup)) return true;
    Refuse(kInvalidBackupPathText, kErrorCaption, MB_ICONWARNING, platform::kExitInstallFailed);
    return false;
}

bool CDlgInstall::CheckFreeSpace(const std::wstring& path) {
    std::uint64_t freeBytes = FreeBytesOnDrive(path);
    std::uint64_t needed = NeededBytes(Engine().GetGlobalString("global_need_disk_space"));
    if (freeBytes >= needed) return true;
    Refuse(NotEnoughSpaceText(needed).c_str(), kNotEnoughSpaceCaption, MB_ICONINFORMATION, platform::kExitDiskFull);
    return false;
}

void CDlgInstall::ReportOptionActions() {
    std::shared_ptr<stats::KTStatModule> statistics = stats::KTStatModule::Instance();
    statistics->ReportAction(IsSelected(desktopOption_) ? kActionDesktopLaunch : kActionNoDesktopLaunch);
    statistics->ReportAction(IsSelected(autostartOption_) ? kActionAutoStartup : kActionNoAutoStartup);
}

void CDlgInstall::OnCloseClicked() {
    // Hidden while installing (reachable only by accessibility); its box is open while starting.
    if (stage_ == Stage::kInstalling || stage_ == Stage::kStarting) return;
    if (completeView_ && completeView_->IsShown()) {
        CloseWith(kCloseDone);
        return;
    }
    if (ConfirmLeaving()) CloseWith(kCloseCancelled);
}

bool CDlgInstall::ConfirmLeaving() {
    if (asking_) return false;
    asking_ = true;
    int answer = MessageBoxW(GetHWND(), kLeaveQuestion, kLeaveCaption, MB_OKCANCEL | MB_ICONQUESTION);
    asking_ = false;
    // Nothing has changed while the first view shows: leaving it cancels the install (or,
    // after an install that could not start, ends the run as failed).
    if (answer == IDOK && ExitCode() == platform::kExitOk) SetExitCode(platform::kExitCancelledByUser);
    return answer == IDOK;
}

// Alt+F4, the taskbar's or the system menu's close (and the skin's "closebtn"). On the
// first view they ask like the close button; while the install starts or its thread runs
// they are refused, so an install is never cut off halfway behind the user's back.
bool CDlgInstall::AllowOutsideClose() {
    switch (stage_) {
        case Stage::kStarting:
        case Stage::kInstalling:
            platform::DebugLine(L"close refused while installing");
            return false;
        case Stage::kCompleted:
        case Stage::kLaunched:
            return true;
        case Stage::kChoosing:
            break;
    }
    return ConfirmLeaving();
}

}  // namespace installer
