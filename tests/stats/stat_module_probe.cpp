// A program without version information that runs the statistics module once from its own
// folder: Init, the actions of its command line, a wait until the worker has sent them,
// Uninit. Usage: stat_module_probe <app id> <product key> <data file name or -> <action>...
// Exit code: 1 when Init returned true, 0 when false, 2 on bad arguments, 3 when the
// worker did not finish the actions in time.
#include <windows.h>
#include <shellapi.h>

#include <memory>
#include <string>

#include "platform/unique_resource.h"
#include "stats/kt_stat_module.h"

int wmain() {
    int argc = 0;
    platform::UniqueLocal argvOwner(CommandLineToArgvW(GetCommandLineW(), &argc));
    wchar_t** argv = static_cast<wchar_t**>(argvOwner.get());
    if (!argv || argc < 4) return 2;
    std::wstring dataFile = argv[3];
    if (dataFile == L"-") dataFile.clear();

    std::shared_ptr<stats::KTStatModule> module = stats::KTStatModule::Instance();
    bool ready = module->Init(_wtoi(argv[1]), argv[2], L"127.0.0.1", dataFile);
    for (int i = 4; i < argc; ++i) module->ReportAction(_wtoi(argv[i]));

    auto done = std::make_shared<platform::UniqueHandle>(CreateEventW(nullptr, TRUE, FALSE, nullptr));
    module->PostTask(std::make_shared<stats::EasyTask0>(nullptr, [done] { SetEvent(done->get()); }));
    bool drained = WaitForSingleObject(done->get(), 10000) == WAIT_OBJECT_0;
    module->Uninit();
    if (!drained) return 3;
    return ready ? 1 : 0;
}
