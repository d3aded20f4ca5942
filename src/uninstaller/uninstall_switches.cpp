#include "uninstaller/uninstall_switches.h"

#include "session/deployment_switches.h"

namespace uninstall {

UninstallSwitches ReadUninstallSwitches(const session::CommandLineArgs& args) {
    // The switches the installer also knows keep their meaning.
    session::DeploymentSwitches common = session::ReadDeploymentSwitches(args);
    UninstallSwitches switches;
    switches.unattended = common.unattended;
    switches.noNetwork = common.noNetwork;
    switches.showUsage = common.showUsage;
    switches.logPath = common.logPath;
    switches.silent = args.Has(L"Silent") || common.unattended;
    args.Get(L"Folder", switches.installFolder);
    args.Get(L"WaitFor", switches.waitFor);
    args.Get(L"ReportTo", switches.reportTo);
    args.Get(L"Vouched", switches.vouched);
    return switches;
}

std::wstring ArgumentsForCopy(const UninstallSwitches& switches, const std::wstring& installFolder) {
    std::wstring arguments = L"/Folder \"" + installFolder + L"\"";
    if (switches.silent) arguments += L" /Silent";
    if (switches.unattended) arguments += L" /Unattended";
    if (switches.noNetwork) arguments += L" /NoNetwork";
    if (!switches.logPath.empty()) arguments += L" /Log \"" + switches.logPath + L"\"";
    return arguments;
}

}  // namespace uninstall
