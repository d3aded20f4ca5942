// The staged page: the worker thread, the progress timer, and the close hook.
#include "session/staged_page.h"

#include <atomic>
#include <cwchar>

#include "platform/debug_output.h"
#include "platform/kt_base_log.h"
#include "platform/unique_resource.h"

namespace session {
namespace {

HANDLE CreateWorkerThread(LPTHREAD_START_ROUTINE routine, void* parameter, DWORD* threadId) {
    return CreateThread(nullptr, 0, routine, parameter, 0, threadId);
}

std::atomic<ThreadStart> g_threadStart{&CreateWorkerThread};

}  // namespace

void ReplaceWorkerThreadStart(ThreadStart start) { g_threadStart = start ? start : &CreateWorkerThread; }

StagedPage::StagedPage(UINT workerDoneMessage) : workerDoneMessage_(workerDoneMessage) {}

bool StagedPage::StartWorker() {
    if (WorkerRuns()) return false;  // one worker at a time
    DWORD threadId = 0;
    platform::UniqueHandle thread(g_threadStart.load()(&StagedPage::WorkerProc, this, &threadId));
    if (!thread) {
        const DWORD error = GetLastError();
        REPORT_FAILURE(L"CreateThread of the page's worker failed.");
        KT_LOG("the worker thread could not be started (error {})", error);
        return false;
    }
    workerThreadId_ = threadId;
    return true;
}

// The page outlives its worker: it refuses to close until the done message came.
DWORD WINAPI StagedPage::WorkerProc(LPVOID parameter) {
    auto* page = static_cast<StagedPage*>(parameter);
    page->RunWorker();
    PostMessageW(page->GetHWND(), page->workerDoneMessage_, 0, static_cast<LPARAM>(GetCurrentThreadId()));
    return 0;
}

LRESULT StagedPage::HandleCustomMessage(UINT msg, WPARAM wParam, LPARAM lParam, bool& handled) {
    if (msg == workerDoneMessage_) {
        if (WorkerRuns() && static_cast<DWORD>(lParam) == workerThreadId_) {
            workerThreadId_ = 0;
            OnWorkerDone(wParam);
        } else {
            platform::DebugLine(L"done message from no worker of this page ignored");
        }
        handled = true;
        return 0;
    }
    return WindowImplBase::HandleCustomMessage(msg, wParam, lParam, handled);
}

void StagedPage::UseProgress(toolkit::Progress* bar, toolkit::Label* label, const wchar_t* labelFormat) {
    progress_ = bar;
    percentLabel_ = label;
    labelFormat_ = labelFormat;
}

void StagedPage::StartProgress() {
    if (!progress_) return;
    progress_->SetValue(0);
    UpdateProgressLabel();
    progress_->SetTimer(kProgressTimerId, kProgressPeriodMs);
}

bool StagedPage::StepProgress(const toolkit::Notification& n) {
    if (!progress_ || n.sender != progress_ || n.wParam != kProgressTimerId) return false;
    if (progress_->Value() + kProgressStep < progress_->MaxValue()) progress_->SetValue(progress_->Value() + kProgressStep);
    UpdateProgressLabel();
    return true;
}

void StagedPage::StopProgress() {
    if (!progress_) return;
    progress_->KillTimer(kProgressTimerId);
    progress_->SetValue(progress_->MaxValue());
    UpdateProgressLabel();
}

void StagedPage::UpdateProgressLabel() {
    if (!percentLabel_ || !progress_) return;
    wchar_t text[64];
    swprintf(text, 64, labelFormat_, progress_->Value());
    percentLabel_->SetText(text);
}

bool StagedPage::ProgressFull() const { return progress_ && progress_->Value() >= progress_->MaxValue(); }

void StagedPage::CloseWith(WPARAM code) {
    closeCode_ = code;
    Close(static_cast<UINT>(code));
}

LRESULT StagedPage::MessageHook(UINT msg, WPARAM wParam, LPARAM lParam, bool& handled) {
    if (msg == WM_KEYDOWN && wParam == VK_ESCAPE) {
        OnCloseClicked();
        handled = true;
        return 0;
    }
    if (msg == WM_CLOSE) {
        const bool ownClose = closeCode_ != 0 && wParam == closeCode_;
        if (!ownClose && !AllowOutsideClose()) {
            handled = true;
            return 0;
        }
    }
    return WindowImplBase::MessageHook(msg, wParam, lParam, handled);
}

void StagedPage::OnDestroy() {
    PostQuitMessage(0);
    WindowImplBase::OnDestroy();
}

}  // namespace session
