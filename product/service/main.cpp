// revoredid.exe, the product's search service program. "--install" registers and starts the
// service "RUZeruzAdo", "--uninstall" stops and deletes it; without an argument the service
// control manager runs it as that service. Exit code 0 on success, else the Win32 error.
#include <windows.h>
#include <shellapi.h>

#include "platform/unique_resource.h"
#include "service_run.h"
#include "service_setup.h"

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
    int count = 0;
    platform::UniqueLocal owner;
    wchar_t** args = CommandLineToArgvW(GetCommandLineW(), &count);
    owner.reset(args);
    if (args && count == 2 && lstrcmpiW(args[1], L"--install") == 0) return static_cast<int>(service::InstallAndStart());
    if (args && count == 2 && lstrcmpiW(args[1], L"--uninstall") == 0) return static_cast<int>(service::StopAndDelete());
    if (args && count == 1) return service::RunAsService() ? 0 : static_cast<int>(GetLastError());
    return ERROR_INVALID_PARAMETER;
}
