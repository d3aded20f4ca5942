// The install manager: the five events in order under its recursive lock, events the
// script leaves out, and the end of the tool programs before ORVSE_OnInstall.
#include <gtest/gtest.h>

#include <windows.h>

#include <filesystem>
#include <map>
#include <future>
#include <string>
#include <thread>
#include <vector>

#include "platform/unique_resource.h"
#include "script/orv_script_engine.h"
#include "test_paths.h"
#include "session/install_mgr.h"

extern "C" {
#include <lauxlib.h>
#include <lua.h>
}

namespace fs = std::filesystem;
using script::ORVScriptEngine;
using session::CInstallMgr;

namespace {

void RunLua(const char* code) {
    lua_State* L = ORVScriptEngine::Instance().GetLuaState();
    ASSERT_EQ(luaL_dostring(L, code), LUA_OK) << lua_tostring(L, -1);
}

std::string Trace() {
    lua_State* L = ORVScriptEngine::Instance().GetLuaState();
    luaL_dostring(L, "return table.concat(mgr_trace, ',')");
    std::string trace = lua_tostring(L, -1);
    lua_pop(L, 1);
    return trace;
}

// Events record their start and end; the ones given probes call back into the host.
const char kEvents[] = R"(
    mgr_trace = {}
    local function note(s) mgr_trace[#mgr_trace + 1] = s end
    function ORVSE_BeforeInit() competitor_inside() note("BeforeInit") end
    function ORVSE_BeforeInstall() note("BeforeInstall") nested_after_complete() note("/BeforeInstall") end
    function ORVSE_OnInstall() note("OnInstall") end
    function ORVSE_BeforeComplete() note("BeforeComplete") start_competing_event() note("/BeforeComplete") end
    function ORVSE_AfterComplete() note("AfterComplete") end
)";

// From inside an event, the same thread runs another event: the lock is recursive.
int NestedAfterComplete(lua_State*) {
    CInstallMgr::Instance().AfterComplete();
    return 0;
}

// From inside an event, another thread asks for an event; it must wait for this one. Its
// event says when it is inside: seen while this event still runs, the lock let it in.
std::thread g_competitor;
platform::UniqueHandle g_competitorInside(CreateEventW(nullptr, TRUE, FALSE, nullptr));
bool g_competitorGotInEarly = false;

int CompetitorInside(lua_State*) {
    if (std::this_thread::get_id() == g_competitor.get_id()) SetEvent(g_competitorInside.get());
    return 0;
}

int StartCompetingEvent(lua_State*) {
    std::promise<void> asking;
    g_competitor = std::thread([&asking] {
        asking.set_value();
        CInstallMgr::Instance().BeforeInit();
    });
    asking.get_future().wait();
    // A lock that works keeps it out for the whole wait; a broken one lets it in at once.
    g_competitorGotInEarly = WaitForSingleObject(g_competitorInside.get(), 1000) == WAIT_OBJECT_0;
    return 0;
}

TEST(InstallMgr, RunsEventsInOrderUnderOneRecursiveLock) {
    lua_State* L = ORVScriptEngine::Instance().GetLuaState();
    lua_register(L, "nested_after_complete", NestedAfterComplete);
    lua_register(L, "start_competing_event", StartCompetingEvent);
    lua_register(L, "competitor_inside", CompetitorInside);
    RunLua(kEvents);
    RunLua("global_install_path = nil");  // the tool folder becomes \Tools\ of this drive
    CInstallMgr& manager = CInstallMgr::Instance();
    int top = lua_gettop(L);
    manager.BeforeInit();
    manager.BeforeInstall();
    manager.OnInstall();
    manager.BeforeComplete();
    g_competitor.join();
    EXPECT_FALSE(g_competitorGotInEarly) << "another thread ran an event inside this one";
    EXPECT_EQ(WaitForSingleObject(g_competitorInside.get(), 0), WAIT_OBJECT_0) << "it ran once this one ended";
    manager.AfterComplete();
    EXPECT_EQ(Trace(),
              "BeforeInit,BeforeInstall,AfterComplete,/BeforeInstall,OnInstall,BeforeComplete,/BeforeComplete,"
              "BeforeInit,AfterComplete");
    EXPECT_EQ(lua_gettop(L), top);
}

TEST(InstallMgr, EventsTheScriptLeavesOutAreSkipped) {
    RunLua("mgr_trace = {} ORVSE_BeforeInit = nil ORVSE_BeforeInstall = 7 ORVSE_OnInstall = nil "
           "ORVSE_BeforeComplete = {} function ORVSE_AfterComplete() mgr_trace[#mgr_trace + 1] = 'AfterComplete' end");
    CInstallMgr& manager = CInstallMgr::Instance();
    manager.BeforeInit();
    manager.BeforeInstall();
    manager.OnInstall();
    manager.BeforeComplete();
    manager.AfterComplete();
    EXPECT_EQ(Trace(), "AfterComplete");
}

// The window's progress ticks use the script state only when no event runs on another
// thread: while the install thread is inside an event, TryRunLocked does not run its work.
HANDLE g_eventEntered = nullptr;
HANDLE g_releaseEvent = nullptr;
int HoldEvent(lua_State*) {
    SetEvent(g_eventEntered);
    WaitForSingleObject(g_releaseEvent, 10000);
    return 0;
}

TEST(InstallMgr, TryRunLockedRunsOnlyWhileNoOtherThreadIsInsideAnEvent) {
    platform::UniqueHandle entered(CreateEventW(nullptr, TRUE, FALSE, nullptr));
    platform::UniqueHandle release(CreateEventW(nullptr, TRUE, FALSE, nullptr));
    g_eventEntered = entered.get();
    g_releaseEvent = release.get();
    lua_State* L = ORVScriptEngine::Instance().GetLuaState();
    lua_register(L, "hold_event", HoldEvent);
    RunLua("global_install_path = nil function ORVSE_OnInstall() hold_event() end");
    CInstallMgr& manager = CInstallMgr::Instance();

    std::thread installThread([&] { manager.OnInstall(); });
    ASSERT_EQ(WaitForSingleObject(entered.get(), 10000), WAIT_OBJECT_0);
    bool touched = false;
    EXPECT_FALSE(manager.TryRunLocked([&] { touched = true; }));
    EXPECT_FALSE(touched);
    SetEvent(release.get());
    installThread.join();

    EXPECT_TRUE(manager.TryRunLocked([&] { touched = true; }));
    EXPECT_TRUE(touched);
    RunLua("ORVSE_OnInstall = nil");
}

// A copy of the test tool under a given path, started and owned by the test.
class Tool {
public:
    Tool(const fs::path& exe) : path_(exe) {
        fs::create_directories(exe.parent_path());
        fs::copy_file(fs::path(TEST_BINARY_DIR) / L"tests" / L"session" / L"install_mgr_test_tool.exe", exe,
                      fs::copy_options::overwrite_existing);
        STARTUPINFOW si = {};
        si.cb = sizeof si;
        PROCESS_INFORMATION pi = {};
        std::wstring line = L"\"" + exe.wstring() + L"\"";
        started_ = CreateProcessW(nullptr, line.data(), nullptr, nullptr, FALSE, CREATE_NO_WINDOW, nullptr,
                                  nullptr, &si, &pi);
        process_.reset(pi.hProcess);
        CloseHandle(pi.hThread);
    }
    ~Tool() {
        if (Running()) TerminateProcess(process_.get(), 1);
        WaitForSingleObject(process_.get(), 5000);
    }
    bool started() const { return started_; }
    bool Running() const { return WaitForSingleObject(process_.get(), 0) == WAIT_TIMEOUT; }
    // The exit code once it ended (within a grace period: ending is asynchronous).
    DWORD EndedWith(DWORD waitMs = 5000) const {
        if (WaitForSingleObject(process_.get(), waitMs) != WAIT_OBJECT_0) return STILL_ACTIVE;
        DWORD code = 0;
        GetExitCodeProcess(process_.get(), &code);
        return code;
    }
    HANDLE handle() const { return process_.get(); }
    const fs::path& path() const { return path_; }

private:
    fs::path path_;
    bool started_ = false;
    platform::UniqueHandle process_;
};

// Inside ORVSE_OnInstall: the first tool must already have been told to end.
const Tool* g_firstTool = nullptr;
int ProbeTools(lua_State* L) {
    DWORD code = g_firstTool ? g_firstTool->EndedWith() : 0;
    lua_pushnumber(L, code);
    lua_setglobal(L, "tool_code_seen_by_event");
    return 0;
}

TEST(InstallMgr, OnInstallEndsProgramsOneLevelBelowToolsBeforeTheEvent) {
    wchar_t temp[MAX_PATH];
    GetTempPathW(MAX_PATH, temp);
    std::wstring id = std::to_wstring(GetCurrentProcessId());
    fs::path install = fs::path(temp) / (L"h1_mgr_" + id);
    fs::path tools = install / L"Tools";
    struct Placement {
        fs::path exe;
        bool ended;
    } placements[] = {
        {tools / L"sub" / (L"h1tool_a" + id + L".exe"), true},
        {install / L"elsewhere" / (L"H1TOOL_A" + id + L".EXE"), true},  // same name, another case
        {tools / L"sub2" / (L"h1tool_e" + id + L".exe"), true},
        {tools / (L"h1tool_b" + id + L".exe"), false},                  // directly in Tools
        {tools / L"sub" / (L"h1tool_c" + id + L".EXE"), false},         // ".EXE" is not ".exe"
        {tools / L"sub" / L"deeper" / (L"h1tool_d" + id + L".exe"), false},  // two levels down
    };
    std::vector<std::unique_ptr<Tool>> running;
    for (const Placement& p : placements) {
        running.push_back(std::make_unique<Tool>(p.exe));
        ASSERT_TRUE(running.back()->started()) << p.exe;
    }
    // A ".EXE" file beside the matching name in the same folder must not be mistaken for it.
    fs::copy_file(placements[0].exe, tools / L"sub" / (L"h1tool_b" + id + L".EXE"));
    g_firstTool = running[0].get();

    lua_State* L = ORVScriptEngine::Instance().GetLuaState();
    lua_register(L, "probe_tools", ProbeTools);
    ORVScriptEngine::Instance().SetGlobalString("global_install_path", install.wstring());
    RunLua("tool_code_seen_by_event = nil function ORVSE_OnInstall() probe_tools() end");
    CInstallMgr::Instance().OnInstall();
    EXPECT_EQ(ORVScriptEngine::Instance().GetGlobalInteger("tool_code_seen_by_event"), 10000);

    for (size_t i = 0; i < std::size(placements); ++i) {
        if (placements[i].ended)
            EXPECT_EQ(running[i]->EndedWith(), 10000u) << placements[i].exe;
        else
            EXPECT_TRUE(running[i]->Running()) << placements[i].exe;
    }

    // Without the event the programs are still ended.
    Tool again(tools / L"sub" / (L"h1tool_f" + id + L".exe"));
    ASSERT_TRUE(again.started());
    RunLua("ORVSE_OnInstall = nil");
    CInstallMgr::Instance().OnInstall();
    EXPECT_EQ(again.EndedWith(), 10000u);

    g_firstTool = nullptr;
    running.clear();
    std::error_code ignored;
    fs::remove_all(install, ignored);
}

TEST(KillProcessesByName, EndsEveryProcessOfTheNameIgnoringCase) {
    wchar_t temp[MAX_PATH];
    GetTempPathW(MAX_PATH, temp);
    std::wstring id = std::to_wstring(GetCurrentProcessId());
    fs::path folder = fs::path(temp) / (L"h1_kill_" + id);
    Tool one(folder / L"a" / (L"h1kill" + id + L".exe"));
    Tool two(folder / L"b" / (L"h1kill" + id + L".exe"));
    Tool other(folder / L"c" / (L"h1keep" + id + L".exe"));
    ASSERT_TRUE(one.started() && two.started() && other.started());
    CInstallMgr::KillProcessesByName({L"no-such-program.exe", L"H1KILL" + id + L".EXE"});
    EXPECT_EQ(one.EndedWith(), 10000u);
    EXPECT_EQ(two.EndedWith(), 10000u);
    EXPECT_TRUE(other.Running());
    CInstallMgr::KillProcessesByName({});
    EXPECT_TRUE(other.Running());
}

}  // namespace
