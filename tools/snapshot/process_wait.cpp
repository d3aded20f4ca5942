#include "process_wait.h"

#include <vector>

#include "platform/process_list.h"
#include "platform/unique_resource.h"

namespace snapshot {

bool WaitForProcessesNamed(const wchar_t* imageName, DWORD timeoutMs) {
    std::vector<platform::UniqueHandle> running;
    platform::ProcessToolHelp().ForEachProcess([&](const PROCESSENTRY32W& entry) {
        if (_wcsicmp(entry.szExeFile, imageName) == 0)
            running.emplace_back(OpenProcess(SYNCHRONIZE, FALSE, entry.th32ProcessID));
        return true;
    });
    for (auto& process : running)
        if (process && WaitForSingleObject(process.get(), timeoutMs) != WAIT_OBJECT_0) return false;
    return true;
}

}  // namespace snapshot
