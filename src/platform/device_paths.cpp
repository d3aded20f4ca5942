// NT device paths (\Device\HarddiskVolume3\...) to drive paths (C:\...) for the process
// tool library.
#include <vector>

#include "platform/debug_output.h"
#include "platform/process_list.h"

namespace platform {

bool ProcessToolHelp::BuildDeviceMap() {
    DWORD length = GetLogicalDriveStringsW(0, nullptr);
    if (length == 0) {
        REPORT_FAILURE(L"GetLogicalDriveStrings failed");
        return false;
    }
    std::vector<wchar_t> drives(length + 1, L'\0');
    if (GetLogicalDriveStringsW(length, drives.data()) == 0) {
        REPORT_FAILURE(L"GetLogicalDriveStrings failed");
        return false;
    }
    // Entries are "C:\" with their terminator; an empty entry ends the list.
    for (const wchar_t* entry = drives.data(); *entry; entry += wcslen(entry) + 1) {
        std::wstring drive(entry, wcsnlen(entry, 2));
        wchar_t device[MAX_PATH] = {};
        // Only the first of several names that a drive may have is used.
        if (QueryDosDeviceW(drive.c_str(), device, MAX_PATH)) deviceMap_[device] = drive;
    }
    return true;
}

bool ProcessToolHelp::DevicePathToDosPath(std::wstring& path) {
    if (deviceMap_.empty() && !BuildDeviceMap()) return false;
    size_t third = std::wstring::npos;
    size_t at = 0;
    for (int seen = 0; seen < 3; ++seen, ++at) {
        at = path.find(L'\\', at);
        if (at == std::wstring::npos) break;
        if (seen == 2) third = at;
    }
    std::wstring prefix = third == std::wstring::npos ? std::wstring() : path.substr(0, third);
    const std::wstring drive = deviceMap_[prefix];
    if (prefix.empty()) return true;
    for (size_t pos = path.find(prefix); pos != std::wstring::npos;
         pos = path.find(prefix, pos + drive.size()))
        path.replace(pos, prefix.size(), drive);
    return true;
}

}  // namespace platform
