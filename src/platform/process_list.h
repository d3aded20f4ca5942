// The process tool library: a process snapshot with lookups by image name, and the map from
// NT device names to drive names that turns image paths into ordinary paths.
#pragma once

#include <windows.h>
#include <tlhelp32.h>

#include <map>
#include <string>

#include "platform/unique_resource.h"

namespace platform {

// A process id that names no process.
constexpr DWORD kNoProcess = 0xFFFFFFFF;

// Lives for one lookup: the snapshot is taken when it is made and closed when it dies, so
// a process started meanwhile is not seen.
class ProcessToolHelp {
public:
    ProcessToolHelp() { TakeSnapshot(); }

    // Closes the previous snapshot before taking a new one.
    void TakeSnapshot();

    // Calls visit(entry) for every named process but the idle process and this one, in snapshot
    // order, until visit returns false. False when the snapshot cannot be read. The caller
    // is never among them: a lookup by image name exists to end other programs, and an
    // installer saved under a product program's name must not end itself.
    template <typename Visit>
    bool ForEachProcess(Visit visit) {
        PROCESSENTRY32W entry{};
        entry.dwSize = sizeof entry;
        if (!snapshot_ || !Process32FirstW(snapshot_.get(), &entry)) return false;
        const DWORD self = GetCurrentProcessId();
        do {
            // A process that is still being created is listed before it has an image name;
            // no name may match it (an empty name would otherwise end whatever is starting).
            if (entry.th32ProcessID == 0 || entry.th32ProcessID == self || entry.szExeFile[0] == L'\0') continue;
            if (!visit(entry)) break;
        } while (Process32NextW(snapshot_.get(), &entry));
        return true;
    }

    // The first other process whose image name equals name without regard to case, or
    // kNoProcess.
    DWORD FindProcessByName(const std::wstring& name);

    // Maps every drive's first NT device name (\Device\HarddiskVolume3) to it (C:).
    bool BuildDeviceMap();
    // Replaces the device name at the start of path (the part before its third backslash)
    // with its drive; a device without a drive is removed. Builds the map on first use.
    bool DevicePathToDosPath(std::wstring& path);

private:
    UniqueHandle snapshot_;
    std::map<std::wstring, std::wstring> deviceMap_;
};

}  // namespace platform
