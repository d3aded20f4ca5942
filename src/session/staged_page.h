// The base of both programs' skinned pages: a window that goes through stages, runs its
// work on one worker thread at a time, shows the work's progress on a timer, and closes
// only in the ways its stage allows.
//
// Threads: everything here runs on the window's thread except RunWorker. The done message
// carries the worker's thread id, so only the worker this page started ends its work; a
// stray message of the same number, from whoever posts it, is ignored.
#pragma once

#include <windows.h>

#include "toolkit/toolkit.h"

namespace session {

// The codes a page closes itself with (WM_CLOSE's wParam): the work done (or the product
// started), and the user's confirmed cancel. A WM_CLOSE with either code that the page did
// not send itself is taken as a close from outside (Alt+F4, the system menu, a skin's
// "closebtn").
constexpr WPARAM kCloseDone = 1;
constexpr WPARAM kCloseCancelled = 2;
// The progress bar: the timer steps it, and stops two steps short of the end; only the
// worker's end fills it.
constexpr UINT kProgressTimerId = 1990;
constexpr UINT kProgressPeriodMs = 300;
constexpr int kProgressStep = 2;

// Starts a thread as CreateThread does; null (with the thread's error set) when it cannot.
using ThreadStart = HANDLE (*)(LPTHREAD_START_ROUTINE routine, void* parameter, DWORD* threadId);
// Replaces how workers start, for test programs that make the start fail. Production code
// never calls it: it is no switch and reads nothing from outside the program.
void ReplaceWorkerThreadStart(ThreadStart start);

class StagedPage : public toolkit::WindowImplBase {
public:
    // The code the run ends with once the page has closed (platform/exit_codes.h).
    int ExitCode() const { return exitCode_; }

protected:
    // workerDoneMessage: the message the worker posts when RunWorker returned.
    explicit StagedPage(UINT workerDoneMessage);

    // Starts RunWorker on a thread of its own. False, after the failure is reported (debug
    // line and log), when no thread could be started: the caller's stage is unchanged.
    bool StartWorker();
    bool WorkerRuns() const { return workerThreadId_ != 0; }
    // On the worker thread: the work itself (script events under CInstallMgr's lock).
    virtual void RunWorker() = 0;
    // On the window's thread, once for each worker, when its RunWorker has returned.
    virtual void OnWorkerDone(WPARAM value) = 0;

    // The progress bar and its label ("...%d..." receives the value).
    void UseProgress(toolkit::Progress* bar, toolkit::Label* label, const wchar_t* labelFormat);
    void StartProgress();
    // A timer step; true when n is the progress timer's tick.
    bool StepProgress(const toolkit::Notification& n);
    void StopProgress();
    void UpdateProgressLabel();
    bool ProgressFull() const;

    // Closes with code (kCloseDone or kCloseCancelled): the one way those codes pass.
    void CloseWith(WPARAM code);
    // A close from outside (Alt+F4, the taskbar, the system menu, a stray code): whether it
    // passes now. The page may ask, or close itself another way, and refuse this one.
    virtual bool AllowOutsideClose() = 0;
    // The page's close button; Esc does the same, as in a dialog (on the first view it asks).
    virtual void OnCloseClicked() = 0;
    void SetExitCode(int code) { exitCode_ = code; }

    LRESULT MessageHook(UINT msg, WPARAM wParam, LPARAM lParam, bool& handled) override;
    LRESULT HandleCustomMessage(UINT msg, WPARAM wParam, LPARAM lParam, bool& handled) override;
    void OnDestroy() override;

    toolkit::Progress* progress_ = nullptr;
    toolkit::Label* percentLabel_ = nullptr;

private:
    static DWORD WINAPI WorkerProc(LPVOID page);

    const UINT workerDoneMessage_;
    DWORD workerThreadId_ = 0;
    WPARAM closeCode_ = 0;  // the code CloseWith posted, 0 before
    int exitCode_ = 0;
    const wchar_t* labelFormat_ = L"%d";
};

}  // namespace session
