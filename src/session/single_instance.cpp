// The single-instance mutex. Every account, from any session, may open it to detect a
// running installer, but only for waiting: nobody else may take it over, change its
// security or hold it with full rights.
#include "session/single_instance.h"

#include <windows.h>
#include <sddl.h>

#include <cwchar>

#include "platform/debug_output.h"
#include "script/orv_script_engine.h"

namespace session {
namespace {

// Everyone: SYNCHRONIZE only. The OW entry takes away the owner's implicit right to
// change the DACL, so the creator's account cannot be used to loosen it either.
constexpr wchar_t kMutexSecurity[] = L"D:(A;;0x00100000;;;WD)(A;;0x00100000;;;OW)";

platform::UniqueHandle& OwnMutex() {
    static platform::UniqueHandle mutex;
    return mutex;
}

void ActivateRunningWindow(const wchar_t* windowClass) {
    HWND window = FindWindowW(windowClass, nullptr);
    if (window) SwitchToThisWindow(window, TRUE);
}

}  // namespace

InstanceName InstanceNameFromSettings() {
    script::ORVScriptEngine& engine = script::ORVScriptEngine::Instance();
    InstanceName name{engine.GetGlobalString("global_install_mutex_guid"), 0};
    if (name.base.empty()) {
        name.base = kDefaultMutexBase;
        name.appId = engine.GetGlobalInteger("global_app_id");
    }
    return name;
}

std::wstring MakeObjectName(const wchar_t* baseName, int appId) {
    wchar_t name[MAX_PATH] = {};
    if (appId != 0)
        _snwprintf(name, MAX_PATH - 1, L"%s%d", baseName, appId);
    else
        _snwprintf(name, MAX_PATH - 1, L"%s", baseName);
    platform::DebugLine(L" szObjectName = %s ", name);
    return name;
}

AppInstance CreateAppInstance(const wchar_t* baseName, int appId, const wchar_t* windowClass) {
    AppInstance result;
    std::wstring name = MakeObjectName(baseName, appId);
    platform::UniqueLocal descriptor;
    ConvertStringSecurityDescriptorToSecurityDescriptorW(
        kMutexSecurity, SDDL_REVISION_1, reinterpret_cast<PSECURITY_DESCRIPTOR*>(descriptor.put()),
        nullptr);
    SECURITY_ATTRIBUTES attributes = {sizeof attributes, descriptor.get(), TRUE};
    // Asking only for SYNCHRONIZE lets a second installer open the first one's mutex;
    // a mutex that does not grant even that (access denied) still means "taken".
    platform::UniqueHandle mutex(CreateMutexExW(&attributes, name.c_str(), 0, SYNCHRONIZE));
    DWORD error = GetLastError();
    if (mutex && error != ERROR_ALREADY_EXISTS) {
        OwnMutex() = std::move(mutex);
        return result;
    }
    if (!mutex && error != ERROR_ACCESS_DENIED) return result;  // counts as the only one
    ActivateRunningWindow(windowClass);
    result.anotherRuns = true;
    result.existing = std::move(mutex);
    return result;
}

void ReleaseAppInstance() { OwnMutex().reset(); }

}  // namespace session
