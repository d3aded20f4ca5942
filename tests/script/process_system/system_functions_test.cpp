// Message boxes answered by a second thread, the log line of Lua_Logout, and the command
// line split by Lua_GetCommandLineArgv in a peer started with a known command line.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <thread>
#include <vector>

#include "box_answer.h"
#include "lua_harness.h"
#include "peer_paths.h"
#include "platform/kt_base_log.h"
#include "platform/unique_resource.h"
#include "process_runner.h"
#include "test_files.h"

namespace {

// Script calls run through testlua::Run, and what Windows showed, logged or traced is compared
// with literal tables. Results stay on the stack of testlua::State() after a run, so the box test
// reads them from there. The command line cases work through another process instead: ArgvOfPeer
// starts a copied program and turns its debug lines into a vector for the test to compare.
struct BoxCase {
    const char* call;
    int press;
    const wchar_t* text;
    const wchar_t* caption;
    std::vector<int> buttons;
    int result;
};

TEST(MsgBox, ShowsTheBoxItsArgumentsDescribeAndReturnsTheButtonPressed) {
    // The hex escapes are resolved by C++, so Lua receives raw UTF-8 bytes and the box must show
    // the two wide characters. The style may be a numeric string, and adding 48 and 65536 to style
    // 1 leaves the OK and Cancel pair unchanged. With four arguments the box comes up as if there
    // were none: empty texts and a lone OK.
    const BoxCase cases[] = {
        {"return Lua_MsgBox('x', 'y', 4)", IDYES, L"x", L"y", {IDYES, IDNO}, IDYES},
        {"return Lua_MsgBox('x', 'y', 4)", IDNO, L"x", L"y", {IDYES, IDNO}, IDNO},
        {"return Lua_MsgBox('\xe5\xae\x89\xe8\xa3\x85')", IDOK, L"\x5b89\x88c5", L"", {IDOK}, IDOK},
        {"return Lua_MsgBox('t', 'c')", IDOK, L"t", L"c", {IDOK}, IDOK},
        {"return Lua_MsgBox('t', 'c', '1')", IDCANCEL, L"t", L"c", {IDOK, IDCANCEL}, IDCANCEL},
        {"return Lua_MsgBox('t', 'c', 1 + 48 + 65536)", IDOK, L"t", L"c", {IDOK, IDCANCEL}, IDOK},
        {"return Lua_MsgBox('t', 'c', 4, 'extra')", IDOK, L"", L"", {IDOK}, IDOK},
        {"return Lua_MsgBox()", IDOK, L"", L"", {IDOK}, IDOK},
        {"return Lua_MsgBox(12, true)", IDOK, L"12", L"", {IDOK}, IDOK},
    };
    for (const BoxCase& c : cases) {
        SCOPED_TRACE(c.call);
        testbox::BoxSeen seen;
        // The answering thread has to start first, because the script call does not return until
        // its box is closed.
        std::thread answerer([&] { seen = testbox::AnswerNextBox(c.press); });
        std::string error = testlua::Run(c.call);
        // Joining comes before the first ASSERT: a failed ASSERT returns from the test, and
        // destroying a joinable std::thread ends the program. It also makes seen safe to read
        // here.
        answerer.join();
        ASSERT_EQ(error, "");
        ASSERT_TRUE(seen.found);
        EXPECT_EQ(seen.text, c.text);
        EXPECT_EQ(seen.caption, c.caption);
        EXPECT_EQ(seen.buttons, c.buttons);
        lua_State* L = testlua::State();
        ASSERT_EQ(lua_gettop(L), 1);
        // The type is checked separately because lua_tointeger would also accept a numeric string.
        EXPECT_EQ(lua_type(L, 1), LUA_TNUMBER);
        EXPECT_EQ(lua_tointeger(L, 1), c.result);
    }
}

using testsupport::ReadWholeFile;

TEST(Logout, WritesOneDebugLineAndOneLogLineInTheAnsiCodePage) {
    wchar_t temp[MAX_PATH];
    GetTempPathW(MAX_PATH, temp);
    std::wstring folder = std::wstring(temp) + L"h5_logout_test";
    CreateDirectoryW(folder.c_str(), nullptr);
    platform::CKTBaseLog::Instance().InitLogger(platform::WideToAnsi(folder + L"\\Install.log").c_str());

    testlua::DebugLines lines;
    ASSERT_EQ(testlua::Run("Lua_Logout('abc') Lua_Logout('\xe4\xb8\xad\xe6\x96\x87 {}')"), "");
    std::vector<std::wstring> seen = lines.Take();
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0], L"ky abc");
    EXPECT_EQ(seen[1], L"ky \x4e2d\x6587 {}");

    // Flushing pushes buffered lines to disk before the file is read back.
    platform::CKTBaseLog::Instance().GetLogger()->flush();
    SYSTEMTIME now;
    GetLocalTime(&now);
    wchar_t name[64];
    // The logger was given Install.log, but the file it writes carries the local date, in the form
    // Install_2024-01-05.log.
    swprintf(name, 64, L"\\Install_%04d-%02d-%02d.log", now.wYear, now.wMonth, now.wDay);
    std::string log = ReadWholeFile(folder + name);
    EXPECT_NE(log.find(" Lua_Logout: "), std::string::npos) << log;
    EXPECT_NE(log.find("] log:abc\r\n"), std::string::npos) << log;
    // The text arrives in the thread's ANSI code page, braces untouched by the formatter.
    std::string ansi = platform::WideToAnsi(L"\x4e2d\x6587 {}");
    EXPECT_NE(log.find("] log:" + ansi + "\r\n"), std::string::npos) << log;
}

// Copies the peer to a folder and file name with spaces and runs it with args.
std::vector<std::wstring> ArgvOfPeer(const std::wstring& args) {
    wchar_t temp[MAX_PATH];
    GetTempPathW(MAX_PATH, temp);
    std::wstring folder = std::wstring(temp) + L"h5 argv test";
    CreateDirectoryW(folder.c_str(), nullptr);
    std::wstring exe = folder + L"\\process peer.exe";
    // FALSE lets the copy replace one left by an earlier run. The single element returned on
    // failure trips the caller's size check, which expects at least four.
    if (!CopyFileW(kProcessPeerExe, exe.c_str(), FALSE)) return {L"copy failed"};
    debugrun::ProcessResult run = debugrun::RunAndCapture(L"\"" + exe + L"\" " + args);
    std::vector<std::wstring> argv;
    for (const std::wstring& line : run.debugLines) argv.push_back(line.substr(3));  // "ky "
    // The path travels on the argc entry, giving "argc=3 exe=" and then the path, so the caller
    // can split it off again.
    if (!argv.empty()) argv[0] = argv[0] + L" exe=" + exe;
    return argv;
}

TEST(CommandLineArgv, SplitsTheCommandLineWithTheShellsQuotingRules) {
    struct Case {
        const wchar_t* args;
        std::vector<std::wstring> expected;
    } cases[] = {
        {L"/s -uid=5", {L"argv[2]=/s", L"argv[3]=-uid=5"}},
        {L"\"a b\"  c\\\\d \"e\\\"f\"", {L"argv[2]=a b", L"argv[3]=c\\\\d", L"argv[4]=e\"f"}},
        {L"\x5b89\x88c5 \"\"", {L"argv[2]=\x5b89\x88c5", L"argv[3]="}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(platform::WideToUtf8(c.args));
        std::vector<std::wstring> argv = ArgvOfPeer(c.args);
        // Two entries precede the expected ones: the argc line and argv[1], the program itself.
        // For "/s -uid=5" that makes four entries and argc=3.
        ASSERT_EQ(argv.size(), c.expected.size() + 2);
        size_t exeAt = argv[0].find(L" exe=");
        std::wstring exe = argv[0].substr(exeAt + 5);
        EXPECT_EQ(argv[0].substr(0, exeAt), L"argc=" + std::to_wstring(c.expected.size() + 1));
        EXPECT_EQ(argv[1], L"argv[1]=" + exe);  // the program path without its quotes
        for (size_t i = 0; i < c.expected.size(); ++i) EXPECT_EQ(argv[i + 2], c.expected[i]);
    }
}

}  // namespace
