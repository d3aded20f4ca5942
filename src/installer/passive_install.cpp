// The installer window's passive run ("/Passive", a package manager's "silent with
// progress"): the window shows the install view and its progress, asks nothing, installs
// into the folder its path box starts with (the earlier install's, "-path=" or the
// default), does not start the product, and closes itself with the run's exit code.
#include "platform/debug_output.h"
#include "platform/exit_codes.h"
#include "platform/kt_base_log.h"
#include "platform/text.h"
#include "installer/dlg_install.h"
#include "session/install_mgr.h"

namespace installer {

// The install button's own checks, each refusal a code instead of a box. Started with this
// switch, the installer is told to install: the licence is agreed to, as for a silent
// install, and the options keep their defaults.
void CDlgInstall::StartPassiveInstall() {
    if (stage_ != Stage::kChoosing) return;
    if (!pathBox_ || !installView_ || !progress_) {
        Refuse(L"the install view is missing from the layout", L"", 0, platform::kExitNoWindow);
        return;
    }
    if (licenceOption_) licenceOption_->Selected(true, false);
    OnInstallClicked();
}

// The completion view is skipped and the product is not started.
void CDlgInstall::FinishPassiveInstall() {
    stage_ = Stage::kLaunched;
    session::CInstallMgr::Instance().AfterComplete();
    CloseWith(kCloseDone);
}

void CDlgInstall::Refuse(const wchar_t* text, const wchar_t* caption, UINT type, int passiveExitCode) {
    if (!passive_) {
        MessageBoxW(GetHWND(), text, caption, type);
        return;
    }
    platform::DebugLine(L"passive run ends with %d: %s\r\n", passiveExitCode, text);
    KT_LOG("passive run ends with {}: {}", passiveExitCode, platform::WideToUtf8(text));
    SetExitCode(passiveExitCode);
    CloseWith(kCloseCancelled);
}

}  // namespace installer
