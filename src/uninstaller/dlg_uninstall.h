// The uninstaller's window: a skinned page with three views on the tab "TabUninstall". The
// confirmation view (left out when the settings ask for no start prompt) asks before
// anything is removed and takes the user's optional reasons and a line of free text; the
// progress view shows while a worker thread runs the uninstall script's events; the
// completion view says the uninstall is done (and takes the reasons when the confirmation
// view was left out). Reasons or text, when given, go to the script's feedback event.
//
// Threads: everything here runs on the window's thread except RunWorker. The script state
// is the worker's while it runs: the window writes what the events need before it starts
// the worker, and the events run under the install manager's lock.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

#include "session/staged_page.h"
#include "toolkit/toolkit.h"

namespace uninstall {

// Posted by the worker when its events have returned.
constexpr UINT kUninstallDoneMessage = 11040;
// Posted to itself once the window shows, when there is nothing to confirm.
constexpr UINT kStartAtOnceMessage = 11041;

// What the user gave as the reasons for the uninstall.
struct UninstallFeedback {
    std::vector<std::wstring> reasons;  // the texts of the ticked check boxes, in order
    std::wstring text;                  // the free text, trimmed
    bool Empty() const { return reasons.empty() && text.empty(); }
};

class CDlgUninstall : public session::StagedPage {
public:
    // startPrompt: show the confirmation view first. putBack: the start rolled back an
    // install a kill cut short; the page says so in one line.
    CDlgUninstall(bool startPrompt, bool putBack);
    ~CDlgUninstall() override;

    // How the window ended: the uninstall ran (true), or the user cancelled it (or it could
    // not start: ExitCode() says which).
    bool Uninstalled() const { return uninstalled_; }

protected:
    const wchar_t* GetWindowClassName() const override { return L"CDlgUninstall"; }
    std::string GetSkinFile() const override { return "Layout/Uninstall.xml"; }
    void InitWindow() override;
    void Notify(const toolkit::Notification& n) override;
    void OnTimer(const toolkit::Notification& n) override;
    LRESULT HandleCustomMessage(UINT msg, WPARAM wParam, LPARAM lParam, bool& handled) override;
    bool AllowOutsideClose() override;
    void RunWorker() override;
    void OnWorkerDone(WPARAM value) override;

private:
    // Where the window is; each handler acts only in the stage it belongs to, so a click
    // queued before the view changed cannot act out of turn.
    enum class Stage { kConfirming, kUninstalling, kDone, kSendingFeedback, kClosing };
    // What the worker runs.
    enum class Work { kUninstall, kFeedbackOnly };

    void LookUpControls();
    void ShowProductName();
    void ShowPutBackLine();
    void AskReasonsWhenDone();
    UninstallFeedback ReadFeedback(toolkit::Container* view) const;
    void OnUninstallClicked();
    void OnFinishClicked();
    void OnCloseClicked() override;

    void StartWork(Work work, const UninstallFeedback& feedback);
    void ShowDoneView();

    const bool startPrompt_;
    const bool putBack_;
    Stage stage_ = Stage::kConfirming;
    Work work_ = Work::kUninstall;
    bool sendFeedback_ = false;  // the worker's run includes the feedback event
    bool uninstalled_ = false;

    toolkit::TabLayout* tab_ = nullptr;
    toolkit::Container* confirmView_ = nullptr;
    toolkit::Container* progressView_ = nullptr;
    toolkit::Container* doneView_ = nullptr;
    toolkit::Container* doneReasons_ = nullptr;
    toolkit::Container* captionStrip_ = nullptr;
    toolkit::Button* uninstallButton_ = nullptr;
    toolkit::Button* finishButton_ = nullptr;
};

// The feedback as the script's globals: global_uninstall_reasons (the reasons joined by
// "；") and global_uninstall_suggestion (the free text).
void PublishFeedback(const UninstallFeedback& feedback);

}  // namespace uninstall
