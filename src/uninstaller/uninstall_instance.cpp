#include "uninstaller/uninstall_instance.h"

#include <string>

#include "session/single_instance.h"

namespace uninstall {

bool TakeUninstallInstance() {
    session::InstanceName name = session::InstanceNameFromSettings();
    name.base += kUninstallMutexSuffix;
    // The other uninstaller's mutex (when it was opened) is closed on return: only the name
    // this process took, if any, stays.
    return !session::CreateAppInstance(name.base.c_str(), name.appId, L"CDlgUninstall").anotherRuns;
}

void ReleaseUninstallInstance() { session::ReleaseAppInstance(); }

}  // namespace uninstall
