// The uninstaller's window while it works: the worker thread that runs the uninstall
// script's events (and the feedback event), the progress timer, and the completion view.
#include <windows.h>

#include <string>

#include "platform/debug_output.h"
#include "platform/kt_base_log.h"
#include "platform/shell_launch.h"
#include "uninstaller/dlg_uninstall.h"
#include "session/install_mgr.h"

namespace uninstall {

void CDlgUninstall::StartWorker(Work work, const UninstallFeedback& feedback) {
    if (!tab_ || !progressView_ || !progress_ || !captionStrip_) return;
    // Every write of the script state happens before the worker exists.
    sendFeedback_ = !feedback.Empty();
    if (sendFeedback_) PublishFeedback(feedback);
    work_ = work;
    stage_ = work == Work::kUninstall ? Stage::kUninstalling : Stage::kSendingFeedback;
    captionStrip_->SetVisible(false);  // no closing or minimising from the skin while working
    if (finishButton_) finishButton_->SetEnabled(false);

    if (work == Work::kUninstall) {
        tab_->SelectItem(progressView_, true);
        progress_->SetValue(0);
        UpdateProgressLabel();
        progress_->SetTimer(kUninstallProgressTimerId, kUninstallProgressPeriodMs);
    }
    HANDLE thread = CreateThread(nullptr, 0, &CDlgUninstall::WorkerProc, this, 0, nullptr);
    if (!thread) {
        REPORT_FAILURE(L"CreateThread of the uninstall worker failed.");
        OnWorkerDone();
        return;
    }
    CloseHandle(thread);
}

// The window outlives the worker: it refuses to close until the done message came.
DWORD WINAPI CDlgUninstall::WorkerProc(LPVOID parameter) {
    auto* window = static_cast<CDlgUninstall*>(parameter);
    ui::CInstallMgr& manager = ui::CInstallMgr::Instance();
    if (window->work_ == Work::kUninstall) {
        manager.CallEvent("ORVSE_OnUninstall");
        manager.CallEvent("ORVSE_AfterUnintall");
    }
    if (window->sendFeedback_) manager.CallEvent("ORVSE_FeedBack");
    PostMessageW(window->GetHWND(), kUninstallDoneMessage, 0, 0);
    return 0;
}

LRESULT CDlgUninstall::HandleCustomMessage(UINT msg, WPARAM wParam, LPARAM lParam, bool& handled) {
    if (msg == kUninstallDoneMessage) OnWorkerDone();
    else if (msg == kStartAtOnceMessage && stage_ == Stage::kConfirming) StartWorker(Work::kUninstall, {});
    return WindowImplBase::HandleCustomMessage(msg, wParam, lParam, handled);
}

void CDlgUninstall::OnTimer(const toolkit::Notification& n) {
    if (n.sender && n.sender == progress_ && n.wParam == kUninstallProgressTimerId) OnProgressTick();
}

// The timer alone stops two steps short of the end; only the done message fills the bar.
void CDlgUninstall::OnProgressTick() {
    if (progress_->Value() + kUninstallProgressStep < progress_->MaxValue())
        progress_->SetValue(progress_->Value() + kUninstallProgressStep);
    UpdateProgressLabel();
}

void CDlgUninstall::UpdateProgressLabel() {
    if (!percentLabel_ || !progress_) return;
    wchar_t text[64];
    swprintf(text, 64, L"卸载中...  (%d％)", progress_->Value());
    percentLabel_->SetText(text);
}

void CDlgUninstall::OnWorkerDone() {
    if (stage_ == Stage::kSendingFeedback) {
        KT_LOG("uninstall feedback handed to the script");
        stage_ = Stage::kClosing;
        Close(kCloseFinished);
        return;
    }
    if (stage_ != Stage::kUninstalling) return;
    uninstalled_ = true;
    if (sendFeedback_) KT_LOG("uninstall feedback handed to the script");
    progress_->KillTimer(kUninstallProgressTimerId);
    progress_->SetValue(progress_->MaxValue());
    UpdateProgressLabel();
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
