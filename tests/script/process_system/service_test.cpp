// Lua_SCM against a real service of our own registered with the service control manager:
// start and stop, nothing to do, a missing service, an unknown action, and the bounded
// wait for services that stop making progress with a wait hint of 0.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>

#include "lua_harness.h"
#include "peer_process.h"
#include "script/service_control.h"

namespace {


// A demand-start service running process_peer in the given mode, deleted again (and its
// process ended) when the test is over.
class TestService {
public:
    // CreateServiceW fails while the name is still registered or without administrator rights.
    // service_ is then empty, so tests assert created() before anything else.
    TestService(const std::wstring& name, const std::wstring& mode) : name_(name) {
        std::wstring image = testpeer::PeerCopy(L"h5_service_" + mode + L".exe");
        // Only the image path is quoted, so name and mode must not contain spaces. For
        // H5PeerServiceNormal the arguments become "service H5PeerServiceNormal normal", which the
        // peer reads as argv[1] to argv[3].
        std::wstring binary = L"\"" + image + L"\" service " + name + L" " + mode;
        manager_.reset(OpenSCManagerW(nullptr, nullptr, SC_MANAGER_ALL_ACCESS));
        service_.reset(CreateServiceW(manager_.get(), name.c_str(), name.c_str(), SERVICE_ALL_ACCESS,
                                      SERVICE_WIN32_OWN_PROCESS, SERVICE_DEMAND_START,
                                      SERVICE_ERROR_IGNORE, binary.c_str(), nullptr, nullptr,
                                      nullptr, nullptr, nullptr));
    }
    ~TestService() {
        SERVICE_STATUS_PROCESS status{};
        DWORD needed = 0;
        // The process is ended directly because a service stuck in a pending state takes no stop
        // request. A stopped service reports process id 0 and skips this step.
        if (QueryServiceStatusEx(service_.get(), SC_STATUS_PROCESS_INFO, reinterpret_cast<BYTE*>(&status),
                                 sizeof status, &needed) &&
            status.dwProcessId != 0) {
            platform::UniqueHandle process(OpenProcess(PROCESS_TERMINATE | SYNCHRONIZE, FALSE, status.dwProcessId));
            if (process) {
                TerminateProcess(process.get(), 1);
                WaitForSingleObject(process.get(), 5000);
            }
        }
        // This only marks the service for deletion. The entry disappears once the service has
        // stopped and its handles are closed, which the members do after this body; until then the
        // same name cannot be created again.
        DeleteService(service_.get());
    }
    bool created() const { return static_cast<bool>(service_); }
    // Returns 0 when the query fails, which equals none of the SERVICE_* states, so a failed query
    // cannot pass a state check.
    DWORD State() const {
        SERVICE_STATUS status{};
        return QueryServiceStatus(service_.get(), &status) ? status.dwCurrentState : 0;
    }
    // The action goes between single quotes unescaped, so it must not contain a quote or a
    // backslash; the name is escaped by Quote.
    std::string Call(const char* action) const {
        return "return Lua_SCM(" + testlua::Quote(name_) + ", '" + action + "')";
    }

private:
    std::wstring name_;
    platform::UniqueServiceHandle manager_;
    platform::UniqueServiceHandle service_;
};

using testlua::LuaBoolean;

// The size assertion returns from this function before the lines are indexed, but it does not end
// the calling test. Only the fixed prefixes of the file, line and error entries are compared,
// since the rest varies.
void ExpectPlainReport(const std::vector<std::wstring>& lines, const std::wstring& first) {
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[0], first);
    EXPECT_EQ(lines[1].rfind(L"ky ky file:", 0), 0u) << platform::WideToUtf8(lines[1]);
    EXPECT_EQ(lines[2].rfind(L"ky ky line:", 0), 0u);
    EXPECT_EQ(lines[3].rfind(L"ky ky err:", 0), 0u);
}

TEST(SCM, StartsAndStopsAServiceAndWaitsForIt) {
    TestService service(L"H5PeerServiceNormal", L"normal");
    ASSERT_TRUE(service.created());
    ASSERT_EQ(service.State(), static_cast<DWORD>(SERVICE_STOPPED));
    testlua::DebugLines lines;
    EXPECT_TRUE(LuaBoolean(service.Call("START")));
    // Read at once, without polling: the peer stays start pending for about 200 ms, so a call that
    // returned before the service was up would show here.
    EXPECT_EQ(service.State(), static_cast<DWORD>(SERVICE_RUNNING));
    EXPECT_TRUE(LuaBoolean(service.Call("start"))) << "already running: nothing to start";
    EXPECT_EQ(service.State(), static_cast<DWORD>(SERVICE_RUNNING));
    EXPECT_TRUE(LuaBoolean(service.Call("Stop")));
    EXPECT_EQ(service.State(), static_cast<DWORD>(SERVICE_STOPPED));
    EXPECT_TRUE(LuaBoolean(service.Call("stop"))) << "already stopped: no control request";
    EXPECT_TRUE(lines.Take().empty());

    EXPECT_FALSE(LuaBoolean(service.Call("restart")));
    ExpectPlainReport(lines.Take(), L"ky Unknow Error in fun:Lua_SCM\r\n");
    EXPECT_EQ(service.State(), static_cast<DWORD>(SERVICE_STOPPED));
}

// Even 'restart' gives true here, although it gives false for an existing service: a missing
// service settles the answer whatever the action is.
TEST(SCM, AServiceThatDoesNotExistNeedsNothing) {
    testlua::DebugLines lines;
    for (const char* chunk : {"return Lua_SCM('H5NoSuchService', 'start')",
                              "return Lua_SCM('H5NoSuchService', 'stop')",
                              "return Lua_SCM('H5NoSuchService', 'restart')"})
        EXPECT_TRUE(LuaBoolean(chunk)) << chunk;
    EXPECT_TRUE(lines.Take().empty());
}

// Kernel plus user time of the whole process, covering all its threads. FILETIME counts 100 ns
// units, so 20000 units divided by 10000 give 2 ms.
ULONGLONG CpuTimeMs() {
    FILETIME created, exited, kernel, user;
    GetProcessTimes(GetCurrentProcess(), &created, &exited, &kernel, &user);
    auto ms = [](const FILETIME& t) { return ((ULONGLONG(t.dwHighDateTime) << 32) | t.dwLowDateTime) / 10000; };
    return ms(kernel) + ms(user);
}

// A service stuck in a pending state with a wait hint of 0: the wait gives up after the
// no-progress limit instead of waiting (and spinning) forever.
void ExpectBoundedWait(const TestService& service, const char* action, DWORD limitMs = script::kServiceNoProgressMs) {
    testlua::DebugLines lines;
    ULONGLONG start = GetTickCount64();
    ULONGLONG cpuStart = CpuTimeMs();
    EXPECT_FALSE(LuaBoolean(service.Call(action)));
    ULONGLONG elapsed = GetTickCount64() - start;
    ULONGLONG cpu = CpuTimeMs() - cpuStart;
    EXPECT_GE(elapsed, limitMs);
    EXPECT_LT(elapsed, limitMs + 10000);
    EXPECT_LT(cpu, 2000u) << "the poll sleeps at least " << script::kServiceMinPollMs << " ms";
    std::vector<std::wstring> seen = lines.Take();
    ExpectPlainReport(seen, L"ky Service wait timed out in fun:Lua_SCM\r\n");
    if (seen.size() == 4) {
        EXPECT_EQ(seen[3], L"ky ky err:1053\r\n");
    }
}

TEST(SCM, GivesUpOnAServiceThatNeverFinishesStarting) {
    TestService service(L"H5PeerServiceStuckStart", L"stuckstart");
    ASSERT_TRUE(service.created());
    ExpectBoundedWait(service, "start");
    // Giving up leaves the service as it was. The peer holds this state for a minute, so the
    // bounded wait has to end well before that.
    EXPECT_EQ(service.State(), static_cast<DWORD>(SERVICE_START_PENDING));
}

TEST(SCM, GivesUpOnAServiceThatNeverFinishesStopping) {
    TestService service(L"H5PeerServiceStuckStop", L"stuckstop");
    ASSERT_TRUE(service.created());
    // The service must be running first; for a stopped one, "stop" has nothing to do and returns
    // true without waiting.
    ASSERT_TRUE(LuaBoolean(service.Call("start")));
    ExpectBoundedWait(service, "stop");
    EXPECT_EQ(service.State(), static_cast<DWORD>(SERVICE_STOP_PENDING));
}

// The service's own wait hint sets how long it may show no progress, but only up to a cap:
// a hint of 50 days does not hold the install for 50 days.
TEST(SCM, AWaitHintOfDaysIsCapped) {
    TestService service(L"H5PeerServiceHugeHint", L"hugehint");
    ASSERT_TRUE(service.created());
    ExpectBoundedWait(service, "start", script::kServiceMaxNoProgressMs);
    EXPECT_EQ(service.State(), static_cast<DWORD>(SERVICE_START_PENDING));
}

// A service that moves its checkpoint for ever without getting anywhere: the whole wait
// has a deadline.
TEST(SCM, AServiceThatKeepsTickingWithoutStartingMeetsTheDeadline) {
    TestService service(L"H5PeerServiceTicking", L"ticking");
    ASSERT_TRUE(service.created());
    ExpectBoundedWait(service, "start", script::kServiceWaitDeadlineMs);
    EXPECT_EQ(service.State(), static_cast<DWORD>(SERVICE_START_PENDING));
}

}  // namespace
