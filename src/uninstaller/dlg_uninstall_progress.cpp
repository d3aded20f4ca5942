// The uninstaller's window while it works: the worker that runs the uninstall script's
// events (and the feedback event), the progress, and the completion view.
#include <windows.h>

#include <string>

#include "platform/debug_output.h"
#include "platform/exit_codes.h"
#include "platform/kt_base_log.h"
#include "platform/shell_launch.h"
#include "session/install_mgr.h"
#include "uninstaller/dlg_uninstall.h"
#include "uninstaller/uninstall_exit_codes.h"

namespace uninstall {
namespace {

constexpr wchar_t kNoWorkerText[] = L"卸载程序无法开始卸载（系统资源不足）。未做任何更改，请关闭其他程序后重试。";
constexpr wchar_t kNoWorkerCaption[] = L"错误";

}  // namespace

void CDlgUninstall::StartWork(Work work, const UninstallFeedback& feedback) {
    if (!tab_ || !progressView_ || !progress_ || !captionStrip_) return;
    // Every write of the script state happens before the worker exists.
    sendFeedback_ = !feedback.Empty();
    if (sendFeedback_) PublishFeedback(feedback);
    work_ = work;
    if (!StartWorker()) {
        if (work == Work::kFeedbackOnly) {
            // The uninstall is done; reasons that cannot go out do not hold it.
            KT_LOG("uninstall feedback not sent: no worker");
            stage_ = Stage::kClosing;
            CloseWith(session::kCloseDone);
            return;
        }
        // Nothing was removed: the user is told and may try again or cancel.
        SetExitCode(kExitUninstallNotStarted);
        MessageBoxW(GetHWND(), kNoWorkerText, kNoWorkerCaption, MB_OK | MB_ICONERROR);
        if (confirmView_) tab_->SelectItem(confirmView_, false);
        if (uninstallButton_) uninstallButton_->SetFocus();
        return;
    }
    stage_ = work == Work::kUninstall ? Stage::kUninstalling : Stage::kSendingFeedback;
    captionStrip_->SetVisible(false);  // no closing or minimising from the skin while working
    if (finishButton_) finishButton_->SetEnabled(false);
    if (work == Work::kUninstall) {
        SetExitCode(platform::kExitOk);
        tab_->SelectItem(progressView_, true);
        StartProgress();
    }
}

void CDlgUninstall::RunWorker() {
    session::CInstallMgr& manager = session::CInstallMgr::Instance();
    if (work_ == Work::kUninstall) {
        manager.CallEvent("ORVSE_OnUninstall");
        manager.CallEvent("ORVSE_AfterUnintall");
    }
    if (sendFeedback_) manager.CallEvent("ORVSE_FeedBack");
}

LRESULT CDlgUninstall::HandleCustomMessage(UINT msg, WPARAM wParam, LPARAM lParam, bool& handled) {
    if (msg == kStartAtOnceMessage && stage_ == Stage::kConfirming) StartWork(Work::kUninstall, {});
    return StagedPage::HandleCustomMessage(msg, wParam, lParam, handled);
}

void CDlgUninstall::OnTimer(const toolkit::Notification& n) { StepProgress(n); }

void CDlgUninstall::OnWorkerDone(WPARAM) {
    if (stage_ == Stage::kSendingFeedback) {
        KT_LOG("uninstall feedback handed to the script");
        stage_ = Stage::kClosing;
        CloseWith(session::kCloseDone);
        return;
    }
    if (stage_ != Stage::kUninstalling) return;
    uninstalled_ = true;
    if (sendFeedback_) KT_LOG("uninstall feedback handed to the script");
    StopProgress();
    ShowDoneView();
}

void CDlgUninstall::ShowDoneView() {
    stage_ = Stage::kDone;
    if (captionStrip_) captionStrip_->SetVisible(true);
    if (doneView_) tab_->SelectItem(doneView_, false);
    if (finishButton_) {
        finishButton_->SetEnabled(true);
        finishButton_->SetFocus();
    }
    platform::BringWindowToFront(GetHWND());
}

}  // namespace uninstall
