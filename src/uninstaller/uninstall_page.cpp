// The windowed uninstall: the uninstaller's page on the shared windowed run (libcurl is set
// up there: the feedback is an HTTP post from the page's worker).
#include "uninstaller/uninstall_page.h"

#include <memory>

#include "session/windowed_run.h"
#include "uninstaller/dlg_uninstall.h"

namespace uninstall {

int RunUninstallPage(bool startPrompt, bool putBack, bool& uninstalled) {
    uninstalled = false;
    session::WindowedRunSteps steps;
    steps.what = "uninstaller window";
    steps.makePage = [startPrompt, putBack] { return std::make_unique<CDlgUninstall>(startPrompt, putBack); };
    return session::RunWindowed(GetModuleHandleW(nullptr), steps, [&](const session::StagedPage& page) {
        uninstalled = static_cast<const CDlgUninstall&>(page).Uninstalled();
    });
}

}  // namespace uninstall
