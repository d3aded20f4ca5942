// One installer at a time per machine: a named mutex in the global namespace, and the
// activation of the running installer's window when a second one starts.
#pragma once

#include <string>

#include "platform/unique_resource.h"

namespace session {

constexpr wchar_t kDefaultMutexBase[] = L"Global\\{A043B702-166A-4FB8-9733-E2BC4713F36F}";

// baseName followed by appId in decimal, or baseName alone when appId is 0.
std::wstring MakeObjectName(const wchar_t* baseName, int appId);

// The single-instance name as the settings give it: their own mutex name with no app id
// (appId 0), else the default base and global_app_id. The settings script must have run.
struct InstanceName {
    std::wstring base;
    int appId = 0;
};
InstanceName InstanceNameFromSettings();

struct AppInstance {
    // Another installer holds the name (its mutex exists, or exists and refused us).
    bool anotherRuns = false;
    // The other installer's mutex when it could be opened; closed when this goes away.
    platform::UniqueHandle existing;
};

// Takes the single-instance name. When this process is the first installer its mutex
// stays open for the rest of the process; when another one runs, its window (of class
// windowClass: the product's uninstaller takes a name of its own and names its page) is
// activated.
AppInstance CreateAppInstance(const wchar_t* baseName, int appId, const wchar_t* windowClass = L"CDlgInstall");

// Gives up the name this process took, for a process it hands its work to.
void ReleaseAppInstance();

}  // namespace session
