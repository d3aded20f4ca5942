// The installer window from the accepted install button on: the install thread, the
// progress and animation timers, the completion, and the start of the product.
#include <windows.h>
#include <shellapi.h>

#include <memory>
#include <string>
#include <utility>

#include "platform/debug_output.h"
#include "platform/exit_codes.h"
#include "platform/own_resource.h"
#include "platform/shell_launch.h"
#include "script/host_conventions.h"
#include "session/script_state.h"
#include "installer/dlg_install.h"
#include "session/install_mgr.h"

namespace installer {
namespace {

constexpr wchar_t kPayloadType[] = L"_7Z";
constexpr wchar_t kPayloadName[] = L"APP.7Z";
// Published to the scripts as global_install_progress_elapse: the payload's size scaled.
constexpr double kElapsePerByte = 0.000309651279221807 / 100;
constexpr int kAnimationFrames = 3;
constexpr wchar_t kCompletionNumberColour[] = L"#FF1FC880";

using session::Engine;
constexpr wchar_t kNoInstallThreadText[] = L"安装程序无法开始安装（系统资源不足）。请关闭其他程序后重试。";
constexpr wchar_t kNoInstallThreadCaption[] = L"错误";

DWORD PayloadSize() {
    platform::UniqueLoadedResource loaded;
    platform::ResourceBytes bytes;
    platform::LoadModuleResource(nullptr, kPayloadType, kPayloadName, loaded, bytes);
    return bytes.size;  // 0 when the payload is missing
}

}  // namespace

// False when the install thread cannot start: the user is told, the first view is back
// for another try, and a run that ends now ends as failed.
bool CDlgInstall::StartInstall() {
    if (!tab_ || !installView_ || !progress_ || !captionStrip_) return false;
    // Every read of the script state happens before the install thread exists.
    const int appId = Engine().GetGlobalInteger("global_app_id");
    Engine().SetGlobalNumber("global_install_progress_elapse",
                             static_cast<double>(static_cast<long long>(PayloadSize() * kElapsePerByte)));

    if (!StartWorker()) {
        SetExitCode(platform::kExitInstallFailed);
        Refuse(kNoInstallThreadText, kNoInstallThreadCaption, MB_ICONERROR, platform::kExitInstallFailed);
        return false;
    }
    stage_ = Stage::kInstalling;
    SetExitCode(platform::kExitOk);
    tab_->SelectItem(installView_, true);
    captionStrip_->SetVisible(false);  // no closing or minimising from the skin while installing

    StartProgress();
    const int period = installView_->Tag();
    if (appId == kAnimatedAppId && period > 0) installView_->SetTimer(kAnimationTimerId, static_cast<UINT>(period));
    installView_->SetTag(0);
    return true;
}

void CDlgInstall::RunWorker() {
    session::CInstallMgr& manager = session::CInstallMgr::Instance();
    manager.OnInstall();
    manager.BeforeComplete();
}

LRESULT CDlgInstall::HandleCustomMessage(UINT msg, WPARAM wParam, LPARAM lParam, bool& handled) {
    if (msg == kPassiveStartMessage) StartPassiveInstall();
    return StagedPage::HandleCustomMessage(msg, wParam, lParam, handled);
}

void CDlgInstall::OnWorkerDone(WPARAM completionValue) {
    if (stage_ != Stage::kInstalling || !progress_) return;
    completionValue_ = static_cast<int>(completionValue);
    progress_->SetValue(progress_->MaxValue());
}

void CDlgInstall::OnTimer(const toolkit::Notification& n) {
    if (n.sender && n.sender == installView_ && n.wParam == kAnimationTimerId) OnAnimationTick();
    else if (StepProgress(n)) OnProgressTick();
}

void CDlgInstall::OnAnimationTick() {
    const int frame = (installView_->Tag() + 1) % kAnimationFrames;
    installView_->SetTag(frame);
    installView_->SetBkImage(L"Image/InstallBk" + std::to_wstring(frame) + L".png");
}

// The timer alone stops two steps short of the end; only the install's end fills the bar,
// and the tick after it completes the install.
void CDlgInstall::OnProgressTick() {
    PublishProgress();
    if (ProgressFull() && !WorkerRuns()) CompleteInstall(completionValue_);
}

// The script state is the install thread's while it is inside an event: a tick that finds
// the manager's lock taken leaves the value for a later tick (at the latest the one that
// completes the install, when the thread is done).
void CDlgInstall::PublishProgress() {
    const int value = progress_->Value();
    session::CInstallMgr::Instance().TryRunLocked(
        [value] { Engine().SetGlobalNumber("global_install_progress_pos", value); });
}

void CDlgInstall::CompleteInstall(int value) {
    if (!tab_ || !startButton_ || !captionStrip_ || !installView_ || !progress_) return;
    installView_->KillTimer(kAnimationTimerId);
    StopProgress();
    UpdateWindow(GetHWND());
    captionStrip_->SetVisible(true);
    stage_ = Stage::kCompleted;

    if (notifyInstallFinished_) notifyInstallFinished_();
    if (passive_) {
        FinishPassiveInstall();
        return;
    }
    platform::BringWindowToFront(GetHWND());

    if (Engine().GetGlobalBoolean("global_show_completewindow")) {
        if (completeView_) tab_->SelectItem(completeView_, false);
        startButton_->SetFocus();
        ShowCompletionNumber(value);
    } else {
        LaunchProduct();
    }
}

void CDlgInstall::ShowCompletionNumber(int value) {
    if (!numberRow_) return;
    numberRow_->RemoveAll();
    for (wchar_t digit : std::to_wstring(value)) {
        std::unique_ptr<toolkit::Control> box = toolkit::ControlHost::CreateControl(L"HorizontalLayout");
        std::unique_ptr<toolkit::Control> label = toolkit::ControlHost::CreateControl(L"Label");
        auto* boxLayout = dynamic_cast<toolkit::Container*>(box.get());
        if (!boxLayout || !label) return;
        box->SetFixedWidth(28);
        box->SetFixedHeight(36);
        label->SetFixedWidth(24);
        label->SetText(std::wstring(1, digit));
        for (auto [name, attribute] : {std::pair{L"horzpaddingcenter", L"true"}, std::pair{L"align", L"center"},
                                       std::pair{L"valign", L"vcenter"}, std::pair{L"font", L"18"},
                                       std::pair{L"textcolor", kCompletionNumberColour},
                                       std::pair{L"bordercolor", kCompletionNumberColour}})
            label->SetAttribute(name, attribute);
        label->SetBorderSize(RECT{1, 1, 2, 2});
        label->SetBorderRound(SIZE{2, 2});
        boxLayout->Add(std::move(label));
        numberRow_->Add(std::move(box));
    }
}

void CDlgInstall::LaunchProduct() {
    if (stage_ != Stage::kCompleted) return;
    stage_ = Stage::kLaunched;  // one start, however often the button is pressed
    // The folder is expanded as host functions expand paths: a '%' inside it is its own.
    const std::wstring file = script::ExpandPath(Engine().GetGlobalString("global_install_path")) + L"\\" +
                              Engine().GetGlobalString("global_main_app_name");
    const std::wstring params = Engine().GetGlobalString("global_start_parameter");
    if (Engine().GetGlobalBoolean("global_startuseexplorer_level")) {
        platform::DebugLine(L"ProcessLauncherExplorerLevel~!\r\n");
        platform::LaunchViaExplorer(file, params);
    } else {
        ShellExecuteW(nullptr, nullptr, file.c_str(), params.c_str(), nullptr, SW_SHOWNORMAL);
    }
    session::CInstallMgr::Instance().AfterComplete();
    CloseWith(kCloseDone);
}

}  // namespace installer
