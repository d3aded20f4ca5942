// The one place through which the host runs the script events (the install script's five,
// and the uninstaller's): each runs under one recursive lock, so events started from the
// window's thread and from the install thread never meet in the Lua state.
#pragma once

#include <functional>
#include <mutex>
#include <string>
#include <vector>

namespace session {

class CInstallMgr {
public:
    static CInstallMgr& Instance();
    virtual ~CInstallMgr() = default;
    CInstallMgr(const CInstallMgr&) = delete;
    CInstallMgr& operator=(const CInstallMgr&) = delete;

    void BeforeInit();
    void BeforeInstall();
    // Ends the product's running tool programs first, so their files can be replaced.
    void OnInstall();
    void BeforeComplete();
    void AfterComplete();
    // Any other event of the loaded scripts (the uninstaller's), under the same lock.
    void CallEvent(const char* event);

    // Runs work on the script state under the events' lock when no other thread holds it
    // right now, and returns whether it ran. For the window's thread, which must never
    // wait for (or meet) an event running on the install thread.
    bool TryRunLocked(const std::function<void()>& work);

    // Ends every running program named like an .exe one level below <install path>\Tools.
    void KillAllToolProcess();
    // Ends every process whose image name equals one of names (letter case ignored),
    // with exit code 10000, this process excepted; does not wait for them.
    static void KillProcessesByName(const std::vector<std::wstring>& names);

private:
    CInstallMgr() = default;
    void RunEvent(const char* event, bool endToolsFirst);

    std::recursive_mutex lock_;
};

}  // namespace session
