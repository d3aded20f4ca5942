// Finding and ending processes by id and image name, the window-close step with its
// three-second grace, image paths, and the device map behind them, against peer programs.
#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <atomic>
#include <thread>
#include <string>
#include <vector>

#include "lua_harness.h"
#include "peer_process.h"
#include "platform/process_list.h"
#include "platform/unique_resource.h"

namespace {

using testpeer::Peer;

std::vector<DWORD> ProcessIds(const std::string& imageName) {
    std::vector<DWORD> ids;
    if (!testlua::Run("return Lua_GetProcessId('" + imageName + "')").empty()) return ids;
    lua_State* L = testlua::State();
    for (int i = 1; i <= lua_gettop(L); ++i) ids.push_back(static_cast<DWORD>(lua_tonumber(L, i)));
    return ids;
}

using testlua::LuaBoolean;

TEST(GetProcessId, ReturnsEveryMatchInOneCallOrMinusOne) {
    std::vector<Peer> peers;
    for (int i = 0; i < 3; ++i) peers.emplace_back(L"h5_three.exe", L"exit 0 30000");
    std::vector<DWORD> expected;
    for (const Peer& p : peers) expected.push_back(p.pid());
    std::vector<DWORD> ids = ProcessIds("H5_Three.EXE");
    std::sort(ids.begin(), ids.end());
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(ids, expected);
    EXPECT_EQ(ProcessIds("h5_no_such_image.exe"), std::vector<DWORD>{0xFFFFFFFF});
    // The name is read from the top of the stack.
    ASSERT_EQ(testlua::Run("return Lua_GetProcessId('h5_three.exe', 'h5_no_such_image.exe')"), "");
    EXPECT_EQ(lua_gettop(testlua::State()), 1);
    EXPECT_EQ(lua_tonumber(testlua::State(), 1), -1);
}

TEST(GetProcessId, GrowsTheStackForMoreMatchesThanItsMinimum) {
    constexpr int kCount = 45;  // well beyond the 20 slots a C function is guaranteed
    std::vector<Peer> peers;
    for (int i = 0; i < kCount; ++i) peers.emplace_back(L"h5_many.exe", L"exit 0 30000");
    ASSERT_EQ(testlua::Run("local t = {Lua_GetProcessId('h5_many.exe')} "
                           "local seen = {} for _, id in ipairs(t) do seen[id] = true end "
                           "return #t, select('#', Lua_GetProcessId('h5_many.exe'))"),
              "");
    lua_State* L = testlua::State();
    EXPECT_EQ(lua_tointeger(L, 1), kCount);
    EXPECT_EQ(lua_tointeger(L, 2), kCount);
}

TEST(KillAllTaskByName, EndsOnlyTheFirstInSnapshotOrderWhateverTheCase) {
    Peer a(L"h5_twice.exe", L"window H5TwiceA ignore");
    Peer b(L"h5_twice.exe", L"window H5TwiceB ignore");
    ASSERT_TRUE(testpeer::WaitForWindow(L"H5TwiceA") && testpeer::WaitForWindow(L"H5TwiceB"));
    std::vector<DWORD> order = ProcessIds("h5_twice.exe");
    ASSERT_EQ(order.size(), 2u);
    EXPECT_TRUE(LuaBoolean("return Lua_KillAllTaskByName('H5_TWICE.EXE')"));
    const Peer& first = order[0] == a.pid() ? a : b;
    const Peer& second = order[0] == a.pid() ? b : a;
    EXPECT_EQ(first.ExitCodeWithin(0), 0u) << "ignored the close request, so it was terminated";
    EXPECT_TRUE(second.Running());
    EXPECT_TRUE(LuaBoolean("return Lua_KillAllTaskByName('h5_twice.exe')"));
    EXPECT_EQ(second.ExitCodeWithin(0), 0u);
    EXPECT_TRUE(LuaBoolean("return Lua_KillAllTaskByName('h5_twice.exe')")) << "none left";
}

TEST(TaskKill, PostsTheWindowMessageThatTheArgumentsName) {
    struct Case {
        const char* extra;  // arguments after the image name
        DWORD exitCode;     // the first message the peer saw: 11 SC_CLOSE, 12 WM_CLOSE, 13 WM_APP
    } cases[] = {
        {", 'H5Closer'", 11},
        {", 'H5Closer', nil", 11},
        {", 'H5Closer', 16, 0, 0", 12},
        {", 'H5Closer', 0x8000, 0, 0", 13},
        {", 'H5Closer', '16'", 12},
        {"", 11},  // no window step: the termination step's own SC_CLOSE comes first
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.extra);
        Peer peer(L"h5_closer.exe", L"window H5Closer close");
        ASSERT_TRUE(testpeer::WaitForWindow(L"H5Closer"));
        EXPECT_TRUE(LuaBoolean(std::string("return Lua_TaskKill('h5_closer.exe'") + c.extra + ")"));
        // It closed itself within the first grace period, so it was never terminated.
        EXPECT_EQ(peer.ExitCodeWithin(0), c.exitCode);
    }
}

TEST(TaskKill, TerminatesAProgramThatIgnoresTheCloseRequestAfterThreeSeconds) {
    Peer peer(L"h5_stubborn.exe", L"window H5Stubborn ignore");
    ASSERT_TRUE(testpeer::WaitForWindow(L"H5Stubborn"));
    ULONGLONG start = GetTickCount64();
    EXPECT_TRUE(LuaBoolean("return Lua_TaskKill(" + std::to_string(peer.pid()) + ")"));
    ULONGLONG elapsed = GetTickCount64() - start;
    EXPECT_EQ(peer.ExitCodeWithin(0), 0u) << "TerminateProcess(process, 0)";
    EXPECT_GE(elapsed, 2900u) << "the program gets three seconds to close itself first";
}

TEST(TaskKill, AnswersTrueWhenThereIsNothingToEnd) {
    // An id no process has or will get during the run. (The id after the largest one in a
    // snapshot is the very id Wine gives the next process, which a test running beside this
    // one may be starting: Wine's desktop process included.)
    const DWORD unused = 0x7FFFFFFC;
    bool inUse = false;
    platform::ProcessToolHelp tools;
    tools.ForEachProcess([&](const PROCESSENTRY32W& e) {
        inUse = inUse || e.th32ProcessID == unused;
        return true;
    });
    ASSERT_FALSE(inUse);
    const std::string calls[] = {
        "return Lua_TaskKill(" + std::to_string(unused) + ")",
        "return Lua_TaskKill('" + std::to_string(unused) + "')",
        "return Lua_KillAllTaskByName(" + std::to_string(unused) + ")",
        "return Lua_TaskKill(0)",
        "return Lua_TaskKill(-1)",
        "return Lua_TaskKill('h5_no_such_image.exe', 'H5NoSuchClass')",
        "return Lua_KillAllTaskByName('h5_no_such_image.exe')",
        "return Lua_KillAllTaskByName()",
    };
    for (const std::string& call : calls) EXPECT_TRUE(LuaBoolean(call)) << call;
}

// An installer saved under the name of a product program it ends must not end itself: the
// peer asks to be ended by its own image name and id, and says what each call answered.
TEST(TaskKill, NeverEndsTheCallingProcess) {
    Peer self(L"h5_self.exe", L"self");
    ASSERT_TRUE(self.started());
    // 1: KillAllTaskByName(own name) true, 2: TaskKill(own name) true (no other process has
    // it), 4: TaskKill(own id) false, 8: GetProcessId(own name) -1. Ended by itself: 0.
    EXPECT_EQ(self.ExitCodeWithin(20000), 15u);
}

std::wstring Lower(std::wstring s) {
    CharLowerBuffW(s.data(), static_cast<DWORD>(s.size()));
    return s;
}

TEST(GetImagePathByPid, GivesTheImagePathWithADriveLetter) {
    wchar_t own[MAX_PATH];
    GetModuleFileNameW(nullptr, own, MAX_PATH);
    Peer peer(L"h5_image.exe", L"exit 0 30000");
    struct Case {
        DWORD pid;
        std::wstring expected;
    } cases[] = {
        {GetCurrentProcessId(), own},
        {peer.pid(), testpeer::PeerCopy(L"h5_image.exe")},
    };
    for (const Case& c : cases) {
        ASSERT_EQ(testlua::Run("return Lua_GetImagePathByPid(" + std::to_string(c.pid) + ")"), "");
        lua_State* L = testlua::State();
        ASSERT_EQ(lua_gettop(L), 1);
        std::wstring path = platform::Utf8ToWide(lua_tostring(L, 1));
        EXPECT_EQ(Lower(path), Lower(c.expected));
    }
    // A process that does not exist: no value at all.
    ASSERT_EQ(testlua::Run("return Lua_GetImagePathByPid(0x7FFFFFF0)"), "");
    EXPECT_EQ(lua_gettop(testlua::State()), 0);
    // The id is read from the top of the stack.
    ASSERT_EQ(testlua::Run("return Lua_GetImagePathByPid(0x7FFFFFF0, " +
                           std::to_string(GetCurrentProcessId()) + ")"),
              "");
    EXPECT_EQ(lua_gettop(testlua::State()), 1);
}

std::wstring DeviceOf(const wchar_t* drive) {
    wchar_t device[MAX_PATH] = {};
    QueryDosDeviceW(drive, device, MAX_PATH);
    return device;
}

TEST(DevicePathToDosPath, ReplacesTheDeviceNameBeforeTheThirdBackslash) {
    std::wstring c = DeviceOf(L"C:");
    std::wstring z = DeviceOf(L"Z:");
    ASSERT_FALSE(c.empty());
    ASSERT_NE(c, z);
    struct Case {
        std::wstring in, out;
    } cases[] = {
        {c + L"\\windows\\notepad.exe", L"C:\\windows\\notepad.exe"},
        {z + L"\\tmp\\x", L"Z:\\tmp\\x"},
        {c + L"\\a" + c + L"\\b", L"C:\\aC:\\b"},  // every occurrence
        {L"\\Device\\H5NoSuchDevice\\server\\share", L"\\server\\share"},  // unknown: removed
        {L"\\Device\\H5Short", L"\\Device\\H5Short"},  // fewer than three backslashes
        {L"plain", L"plain"},
        {L"", L""},
    };
    platform::ProcessToolHelp tools;
    for (const Case& k : cases) {
        std::wstring path = k.in;
        EXPECT_TRUE(tools.DevicePathToDosPath(path));
        EXPECT_EQ(path, k.out) << platform::WideToUtf8(k.in);
    }
}

TEST(FindProcessByName, FindsTheFirstMatchWithoutRegardToCase) {
    Peer peer(L"h5_find.exe", L"exit 0 30000");
    // A process just created may not be listed under its image name yet on a busy machine.
    platform::ProcessToolHelp tools;
    EXPECT_TRUE(testsupport::WaitUntil([&] {
        tools.TakeSnapshot();
        return tools.FindProcessByName(L"H5_FIND.exe") == peer.pid();
    }));
    EXPECT_EQ(tools.FindProcessByName(L"h5_find"), platform::kNoProcess) << "whole names only";
    EXPECT_EQ(tools.FindProcessByName(L""), platform::kNoProcess);
    // A snapshot taken before the process started does not see it.
    platform::ProcessToolHelp early;
    Peer later(L"h5_later.exe", L"exit 0 30000");
    EXPECT_EQ(early.FindProcessByName(L"h5_later.exe"), platform::kNoProcess);
    EXPECT_TRUE(testsupport::WaitUntil([&] {
        early.TakeSnapshot();
        return early.FindProcessByName(L"h5_later.exe") == later.pid();
    }));
}

// Under Wine a process that another one is starting is listed for a moment with no image
// name. Programs are started one after another until snapshots have caught such entries;
// an empty name must match none of them (Lua_TaskKill("") would end whatever was starting).
TEST(FindProcessByName, AProcessStillBeingCreatedMatchesNoName) {
    std::atomic<bool> stop{false};
    std::thread starter([&] {
        wchar_t system[MAX_PATH];
        GetSystemDirectoryW(system, MAX_PATH);
        std::wstring program = std::wstring(system) + L"\\hostname.exe";
        while (!stop) {
            STARTUPINFOW startup{};
            startup.cb = sizeof startup;
            PROCESS_INFORMATION started{};
            std::wstring line = L"\"" + program + L"\"";
            if (!CreateProcessW(program.c_str(), line.data(), nullptr, nullptr, FALSE, CREATE_NO_WINDOW, nullptr,
                                nullptr, &startup, &started))
                break;
            WaitForSingleObject(started.hProcess, INFINITE);
            CloseHandle(started.hThread);
            CloseHandle(started.hProcess);
        }
    });
    int namelessSeen = 0, handedOut = 0, matched = 0;
    const ULONGLONG deadline = GetTickCount64() + 20000;
    while (namelessSeen < 20 && GetTickCount64() < deadline) {
        platform::ProcessToolHelp tools;
        tools.ForEachProcess([&](const PROCESSENTRY32W& e) {
            handedOut += e.szExeFile[0] == L'\0';
            return true;
        });
        if (tools.FindProcessByName(L"") != platform::kNoProcess) ++matched;
        // A second snapshot, read whole, tells whether nameless entries were there to be had.
        platform::UniqueHandle raw(CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0));
        PROCESSENTRY32W entry{};
        entry.dwSize = sizeof entry;
        if (Process32FirstW(raw.get(), &entry)) do {
                namelessSeen += entry.th32ProcessID != 0 && entry.szExeFile[0] == L'\0';
            } while (Process32NextW(raw.get(), &entry));
    }
    stop = true;
    starter.join();
    ASSERT_GT(namelessSeen, 0) << "no snapshot caught a process being created: the case was not tried";
    EXPECT_EQ(handedOut, 0) << "the walk hands out entries without a name";
    EXPECT_EQ(matched, 0) << "an empty name matched a process";
}

}  // namespace
