// The installer window: a skinned one-page window with three views on the tab "TabMain".
// The first view takes the user's choices (install folder, licence consent, options) and
// checks them; the install view shows the progress while an install thread runs the two
// working script events; the completion view starts the product.
//
// Threads: everything here runs on the window's thread except RunWorker (the install
// thread). The two share the script state, which only the install manager's lock
// serialises; the window touches it while the install thread runs only through
// CInstallMgr::TryRunLocked.
#pragma once

#include <windows.h>

#include <functional>
#include <string>

#include "session/staged_page.h"
#include "toolkit/toolkit.h"

namespace installer {

// Posted by the install thread when its events have returned (wParam: completion value).
constexpr UINT kInstallDoneMessage = 11032;
// Posted to itself by a passive window once it is shown: start the install.
constexpr UINT kPassiveStartMessage = 11033;
// The install view's background animation (the progress bar's timer is the page's).
constexpr UINT kAnimationTimerId = 1989;
// The app id whose install view animates its background and shows the search option.
constexpr int kAnimatedAppId = 163;
// The codes the window closes with (WM_CLOSE's wParam): after the product start or from
// the completion view, and after the user confirmed leaving the first view.
using session::kCloseCancelled;
using session::kCloseDone;

class CDlgInstall : public session::StagedPage {
public:
    // notifyInstallFinished tells whoever started the installer that the install ended
    // (the install-finished message to the listener window). A passive window asks
    // nothing: it installs at once into the folder its path box starts with, does not
    // start the product and closes itself when done (passive_install.cpp). putBack: the
    // start-up rolled back an install a kill cut short; the first view of a window that
    // asks says so in one line.
    explicit CDlgInstall(std::function<void()> notifyInstallFinished, bool passive = false, bool putBack = false);
    ~CDlgInstall() override;

protected:
    const wchar_t* GetWindowClassName() const override { return L"CDlgInstall"; }
    std::string GetSkinFile() const override { return "Layout/Layout.xml"; }
    void InitWindow() override;
    void Notify(const toolkit::Notification& n) override;
    void OnTimer(const toolkit::Notification& n) override;
    LRESULT HandleCustomMessage(UINT msg, WPARAM wParam, LPARAM lParam, bool& handled) override;
    bool AllowOutsideClose() override;
    void RunWorker() override;
    void OnWorkerDone(WPARAM completionValue) override;

private:
    // Where the window is; each handler acts only in the stage it belongs to, so a click
    // queued before the view changed (a second press, a screen reader's action) cannot act
    // out of turn. kStarting: the install button was accepted and its checks and the
    // before-install event run (their boxes open); nothing else acts until the install
    // thread runs or the first view is back.
    enum class Stage { kChoosing, kStarting, kInstalling, kCompleted, kLaunched };

    // The first view (dlg_install.cpp).
    void LookUpControls();
    void ApplyMonitorDpi();
    void InitViewOptions();
    void ShowPutBackLine();
    void OnLicenceChanged();
    void OnLicenceLink();
    void OnSelectPath();
    void OnInstallClicked();
    bool AcceptInstall();
    void WriteChoices(const std::wstring& path);
    bool CheckBackupFolder();
    bool CheckFreeSpace(const std::wstring& path);
    void ReportOptionActions();
    void OnCloseClicked() override;
    bool ConfirmLeaving();

    // The install and its completion (install_progress.cpp).
    bool StartInstall();
    void OnAnimationTick();
    void OnProgressTick();
    void PublishProgress();
    void CompleteInstall(int value);
    void ShowCompletionNumber(int value);
    void LaunchProduct();

    // The passive run (passive_install.cpp).
    void StartPassiveInstall();
    void FinishPassiveInstall();
    // Tells the user why the install does not start; a passive window, which has nobody
    // to tell, logs it and closes with passiveExitCode.
    void Refuse(const wchar_t* text, const wchar_t* caption, UINT type, int passiveExitCode);

    std::function<void()> notifyInstallFinished_;
    Stage stage_ = Stage::kChoosing;
    bool asking_ = false;  // a confirmation box is open
    bool passive_ = false;
    bool putBack_ = false;
    int completionValue_ = 0;

    toolkit::TabLayout* tab_ = nullptr;
    toolkit::Container* initView_ = nullptr;
    toolkit::Container* installView_ = nullptr;
    toolkit::Container* completeView_ = nullptr;
    toolkit::Container* captionStrip_ = nullptr;
    toolkit::Button* installButton_ = nullptr;
    toolkit::RichEdit* pathBox_ = nullptr;
    toolkit::Option* desktopOption_ = nullptr;
    toolkit::Option* autostartOption_ = nullptr;
    toolkit::Option* licenceOption_ = nullptr;
    toolkit::Container* numberRow_ = nullptr;
    toolkit::Button* startButton_ = nullptr;
};

}  // namespace installer
