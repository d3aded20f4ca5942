// Process snapshot lookups of the process tool library.
#include "platform/process_list.h"

namespace platform {

void ProcessToolHelp::TakeSnapshot() {
    snapshot_.reset();
    snapshot_.reset(CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0));
}

DWORD ProcessToolHelp::FindProcessByName(const std::wstring& name) {
    // Stays so both when nothing matches and when the snapshot cannot be read; callers cannot tell
    // the two apart.
    DWORD found = kNoProcess;
    ForEachProcess([&](const PROCESSENTRY32W& entry) {
        // True means go on to the next process.
        if (lstrcmpiW(entry.szExeFile, name.c_str()) != 0) return true;
        found = entry.th32ProcessID;
        return false;
    });
    return found;
}

}  // namespace platform
