// rnstat.dll, loaded from a fresh copy per test: its 20 exports, the call journal beside the
// DLL, the install report as a UDP datagram and as an HTTP POST to the loopback server.
#include <gtest/gtest.h>
#include <winsock2.h>
#include <ws2tcpip.h>
#include <windows.h>

#include <string>
#include <thread>
#include <vector>

#include "product_paths.h"
#include "test_files.h"
#include "udp_recorder.h"

namespace {

using Init = bool(WINAPI*)();
using Void = void(WINAPI*)();
using Addr = void(WINAPI*)(const char*, int);
using IntArg = void(WINAPI*)(int);
using ByteArg = void(WINAPI*)(unsigned char);
using Text = void(WINAPI*)(const char*);
using Version = void(WINAPI*)(int, int, int, int);
using Multi = void(WINAPI*)(const int*, int, unsigned char);
using Install = int(WINAPI*)(int);
using Post = int(WINAPI*)(const char*, const char*, int, bool);

// These are looked up by exactly these spellings. A 32-bit WINAPI function exported under a
// decorated name such as "_name@4" would not be found, so the table also pins the plain names.
const char* const kExports[] = {
    "stat_init", "stat_proxy", "stat_dispatch_addr", "stat_online_addr", "stat_action_addr",
    "stat_install_addr", "stat_loginout_addr", "stat_unionid", "stat_appid", "stat_level",
    "stat_version", "stat_version_ex", "stat_online", "stat_offline", "stat_action",
    "stat_mutilaction", "stat_install", "stat_close", "stat_app_install", "stat_http_post"};

// The buffer starts zeroed, so an unset variable comes back as an empty string; the HTTP suite's
// set-up relies on that to notice that the loopback server's variables are absent.
std::string Env(const char* name) {
    char value[1024] = {};
    GetEnvironmentVariableA(name, value, sizeof value);
    return value;
}

using UdpReceiver = testsupport::UdpRecorder;

// Fixture that gives each test its own rnstat.dll. What the exports remember (ids, addresses,
// version) lives in the module, and the journal is read from the folder the copy sits in, so a
// private copy in a private folder keeps one test's calls out of another's state and journal.
// Tests reach the exports through Get and check the effects through Journal, a UDP receiver or the
// HTTP records.
class Rnstat : public testing::Test {
protected:
    // Order matters: the folder must exist before the copy, and the copy before the load. A failed
    // ASSERT here skips the test body, but TearDown still runs.
    void SetUp() override {
        // A copy per test: a new module instance (fresh state) with its own journal.
        wchar_t temp[MAX_PATH];
        // The returned path ends with a backslash, so the folder name can be appended directly.
        GetTempPathW(MAX_PATH, temp);
        // The process id keeps parallel runs apart and the counter keeps the tests of one run
        // apart.
        folder_ = std::wstring(temp) + L"rnstat_test_" + std::to_wstring(GetCurrentProcessId()) + L"_" +
                  std::to_wstring(++counter_);
        CreateDirectoryW(folder_.c_str(), nullptr);
        std::wstring dll = folder_ + L"\\rnstat.dll";
        // FALSE lets the copy overwrite a DLL left behind by an earlier process that had the same
        // id.
        ASSERT_TRUE(CopyFileW(PRODUCT_DIR L"\\rnstat.dll", dll.c_str(), FALSE));
        module_ = LoadLibraryW(dll.c_str());
        ASSERT_NE(module_, nullptr);
    }
    void TearDown() override {
        // Unload first: Windows refuses to delete a DLL that is still mapped, and RemoveDirectoryW
        // succeeds only on an empty folder. The module is null when SetUp stopped early.
        if (module_) FreeLibrary(module_);
        DeleteFileW((folder_ + L"\\rnstat.dll").c_str());
        DeleteFileW((folder_ + L"\\rnstat.journal").c_str());
        RemoveDirectoryW(folder_.c_str());
    }
    // The caller chooses F, and nothing checks it against the export, so calling convention and
    // parameters must match. The step through void* keeps compilers from warning about a cast
    // between unrelated function types.
    template <typename F>
    F Get(const char* name) {
        return reinterpret_cast<F>(reinterpret_cast<void*>(GetProcAddress(module_, name)));
    }
    // Reads the file afresh on each call while the DLL is still loaded, so a line has to be on
    // disk by the time its export returns.
    std::string Journal() { return testsupport::ReadWholeFile(folder_ + L"\\rnstat.journal"); }

    // Static because googletest builds a new fixture object for every test; a plain member would
    // restart at 0 and give each test the same folder.
    static inline int counter_ = 0;
    std::wstring folder_;
    HMODULE module_ = nullptr;
};

TEST_F(Rnstat, ExportsTheTwentyNamesUndecorated) {
    for (const char* name : kExports) EXPECT_NE(GetProcAddress(module_, name), nullptr) << name;
}

TEST_F(Rnstat, JournalsEveryCallWithItsArgumentsInOrder) {
    Get<IntArg>("stat_unionid")(-5);
    // A refused call is journaled as well: the expected text holds two stat_init lines, one from
    // before the app id was set and one from after it.
    EXPECT_FALSE(Get<Init>("stat_init")()) << "no app id yet";
    Get<ByteArg>("stat_appid")(163);
    EXPECT_TRUE(Get<Init>("stat_init")());
    Get<Version>("stat_version_ex")(1, 0, 0, 48);
    Get<Addr>("stat_dispatch_addr")("dispatch.stat.example.net", 8700);
    // A null host must not crash the call; it is journaled as the text "(null)", as are a null
    // version and a null id list further down.
    Get<Addr>("stat_online_addr")(nullptr, 0);
    Get<Addr>("stat_action_addr")("a", 1);
    Get<Addr>("stat_loginout_addr")("l", 2);
    Get<Text>("stat_version")("1.2.3.4");
    Get<Text>("stat_version")(nullptr);
    Get<IntArg>("stat_level")(2);
    Get<IntArg>("stat_action")(7);
    const int ids[] = {25104, 25106};
    // The list becomes one field joined by commas, followed by the count and the byte:
    // "25104,25106", 2, 255. The value 255 also shows that the byte is written as an unsigned
    // number, not as -1 or as a character.
    Get<Multi>("stat_mutilaction")(ids, 2, 255);
    Get<Multi>("stat_mutilaction")(nullptr, 0, 0);
    // Exports without arguments leave just their name, with no trailing tab.
    for (const char* name : {"stat_proxy", "stat_online", "stat_offline", "stat_app_install"}) Get<Void>(name)();
    Get<IntArg>("stat_close")(200);
    Get<Addr>("stat_install_addr")("\xe5\xae\x89", 8100);  // bytes passed through as they are
    // Comparing the whole file, not searching in it, also catches extra lines, missing lines and a
    // wrong order.
    EXPECT_EQ(Journal(),
              "stat_unionid\t-5\n"
              "stat_init\n"
              "stat_appid\t163\n"
              "stat_init\n"
              "stat_version_ex\t1\t0\t0\t48\n"
              "stat_dispatch_addr\tdispatch.stat.example.net\t8700\n"
              "stat_online_addr\t(null)\t0\n"
              "stat_action_addr\ta\t1\n"
              "stat_loginout_addr\tl\t2\n"
              "stat_version\t1.2.3.4\n"
              "stat_version\t(null)\n"
              "stat_level\t2\n"
              "stat_action\t7\n"
              "stat_mutilaction\t25104,25106\t2\t255\n"
              "stat_mutilaction\t(null)\t0\t0\n"
              "stat_proxy\nstat_online\nstat_offline\nstat_app_install\n"
              "stat_close\t200\n"
              "stat_install_addr\t\xe5\xae\x89\t8100\n");
}

TEST_F(Rnstat, JournalLinesStayWholeUnderConcurrentCalls) {
    auto action = Get<IntArg>("stat_action");
    std::vector<std::thread> threads;
    // Each id encodes its origin as thread * 1000 + call number, so 2057 is call 57 of thread 2.
    // With 100 calls per thread the ranges cannot overlap.
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([action, t] {
            for (int i = 0; i < 100; ++i) action(t * 1000 + i);
        });
    // All writers must be finished before the journal is read, or the line count would depend on
    // timing.
    for (std::thread& th : threads) th.join();
    std::string journal = Journal();
    // The next call number expected from each thread. Lines of different threads may interleave
    // freely; within one thread they may not change places.
    int next[4] = {0, 0, 0, 0};
    size_t lines = 0;
    for (size_t pos = 0; pos < journal.size();) {
        size_t end = journal.find('\n', pos);
        // The last line must end with a newline too. This has to be an ASSERT: with npos, end + 1
        // would wrap to 0 and the loop would start over for ever.
        ASSERT_NE(end, std::string::npos);
        std::string line = journal.substr(pos, end - pos);
        // rfind with position 0 tests for a prefix. Two writes mixed into one line would usually
        // break it or the number after it.
        ASSERT_EQ(line.rfind("stat_action\t", 0), 0u) << line;
        // 12 is the length of "stat_action" plus the tab, so the rest of the line is the id.
        int id = std::stoi(line.substr(12));
        // For 2057 this compares 57 with next[2] and then moves next[2] on to 58.
        EXPECT_EQ(id % 1000, next[id / 1000]++) << "each thread's calls in its own order";
        pos = end + 1;
        ++lines;
    }
    // 4 threads times 100 calls. The order check alone would not notice calls missing from the end
    // of a thread's sequence.
    EXPECT_EQ(lines, 400u);
}

TEST_F(Rnstat, InstallSendsTheReportDatagramOnlyWithAnAddress) {
    // Set up before any address is given to the DLL, because stat_install_addr needs the port it
    // listens on.
    UdpReceiver receiver;
    EXPECT_EQ(Get<Install>("stat_install")(1), 0) << "no install address yet";
    Get<IntArg>("stat_unionid")(4003);
    // 0x1A3 is 419, that is 256 + 163, so the report and the journal must both show 163. The
    // export is deliberately called through IntArg here, not ByteArg, to pass the wider value.
    Get<IntArg>("stat_appid")(0x1A3);  // a script passes 32 bits: only the low 8 count
    Get<IntArg>("stat_level")(2);
    Get<Version>("stat_version_ex")(1, 0, 11, 18);
    Get<Addr>("stat_install_addr")("127.0.0.1", receiver.port());
    EXPECT_EQ(Get<Install>("stat_install")(3), 1);
    // The "kind" field is the argument of stat_install; the other fields come from the setters
    // called before. The four version numbers are joined with dots.
    EXPECT_EQ(receiver.Nth(0), "{\"kind\":3,\"unionid\":4003,\"appid\":163,\"level\":2,\"version\":\"1.0.11.18\"}");
    // A text version replaces the one set by numbers. Its quote has to arrive escaped, or the
    // datagram would not be valid JSON.
    Get<Text>("stat_version")("2.0\"x");
    EXPECT_EQ(Get<Install>("stat_install")(1), 1);
    EXPECT_EQ(receiver.Nth(1), "{\"kind\":1,\"unionid\":4003,\"appid\":163,\"level\":2,\"version\":\"2.0\\\"x\"}");
    // Setting port 0 takes back an address that worked a moment ago, so the return value drops
    // from 1 to 0.
    Get<Addr>("stat_install_addr")("127.0.0.1", 0);
    EXPECT_EQ(Get<Install>("stat_install")(1), 0) << "port 0 is no address";
    EXPECT_NE(Journal().find("stat_appid\t163\n"), std::string::npos);
}

TEST_F(Rnstat, ActionsGoToTheDispatchAddressAsOneDatagramPerCall) {
    UdpReceiver receiver;
    const int ids[] = {25104};
    Get<Multi>("stat_mutilaction")(ids, 1, 0);  // no dispatch address: journal only
    Get<ByteArg>("stat_appid")(7);
    Get<IntArg>("stat_unionid")(26300);
    // Sending starts with this address. The ids set before it are part of each datagram, while the
    // byte argument of stat_mutilaction is not.
    Get<Addr>("stat_dispatch_addr")("127.0.0.1", receiver.port());
    const int two[] = {25104, 25106};
    Get<Multi>("stat_mutilaction")(two, 2, 0);
    // Pointer and count describe a slice: starting at the second element with a count of 1 must
    // send 25106 alone.
    Get<Multi>("stat_mutilaction")(two + 1, 1, 0);
    // Both ids arrive in a single datagram. Had the earlier call without an address been queued
    // and sent later, it would show up here as the first one.
    EXPECT_EQ(receiver.Nth(0), "{\"actions\":[25104,25106],\"appid\":7,\"unionid\":26300}");
    EXPECT_EQ(receiver.Nth(1), "{\"actions\":[25106],\"appid\":7,\"unionid\":26300}");
}

// Adds the loopback HTTP server to the fixture. The server runs outside this process and is known
// through environment variables: H5_HTTP_PORT for the port it answers on, H5_CLOSED_PORT for one
// that refuses, and H5_HTTP_RECORDS for the folder where it stores requests.
class RnstatHttp : public Rnstat {
protected:
    // Checked once for the suite, so a run without the server fails with a hint on how to start
    // it, not with a series of odd connection errors.
    static void SetUpTestSuite() { ASSERT_FALSE(Env("H5_HTTP_PORT").empty()) << "run through loopback_server.py"; }
    // The first parameter is the name of the variable that holds the port, not the port number
    // itself.
    static std::string Url(const char* port, const char* path) {
        return "http://127.0.0.1:" + Env(port) + path;
    }
    // Returns the recorded request, headers and body, stored under the text after the last slash
    // of the request target. The path is widened character by character, which fits ASCII paths.
    static std::string Received(const char* name) {
        std::string path = Env("H5_HTTP_RECORDS") + "\\" + name + ".txt";
        return testsupport::ReadWholeFile(std::wstring(path.begin(), path.end()));
    }
};

TEST_F(RnstatHttp, PostsTheInstallReportWhenNoBodyIsGiven) {
    Get<IntArg>("stat_unionid")(26301);
    Get<ByteArg>("stat_appid")(163);
    Get<IntArg>("stat_level")(2);
    Get<Version>("stat_version_ex")(1, 0, 0, 48);
    // No install address is set, so no datagram goes out and the result is ignored. The kind
    // passed here, 1, is the one expected in the posted report.
    Get<IntArg>("stat_install")(1);
    std::string url = Url("H5_HTTP_PORT", "/api/InstallStat");
    EXPECT_EQ(Get<Post>("stat_http_post")(url.c_str(), nullptr, 0, true), 1);
    std::string got = Received("InstallStat");
    EXPECT_EQ(got.rfind("POST /api/InstallStat HTTP/1.1\r\n", 0), 0u) << got;
    EXPECT_NE(got.find("Content-Type: application/json\r\n"), std::string::npos) << got;
    // The body starts 4 characters after the start of the blank line, just behind "\r\n\r\n". It
    // is the same JSON that stat_install sends as a datagram.
    EXPECT_EQ(got.substr(got.find("\r\n\r\n") + 4),
              "{\"kind\":1,\"unionid\":26301,\"appid\":163,\"level\":2,\"version\":\"1.0.0.48\"}");
    // The journal keeps the URL as given, a null body as "(null)", the length 0 and the flag true
    // as 1.
    EXPECT_NE(Journal().find("stat_http_post\t" + url + "\t(null)\t0\t1\n"), std::string::npos) << Journal();
}

TEST_F(RnstatHttp, PostsExactlyTheGivenBytesAndReportsFailuresAsZero) {
    std::string url = Url("H5_HTTP_PORT", "/api/q?x=1/body");  // recorded under "body"
    // The first 7 bytes are exactly {"a":1}. The rest of the string shows that the length decides
    // where the body ends, not the terminating zero.
    const char body[] = "{\"a\":1}trailing";
    EXPECT_EQ(Get<Post>("stat_http_post")(url.c_str(), body, 7, false), 1);
    std::string got = Received("body");
    EXPECT_EQ(got.rfind("POST /api/q?x=1/body HTTP/1.1\r\n", 0), 0u) << "path and query kept";
    EXPECT_EQ(got.substr(got.find("\r\n\r\n") + 4), "{\"a\":1}");
    // Every way of failing must give the same 0, whether the server answered, the connection
    // failed or the request was refused before sending. All rows have a non-null body, so none of
    // them falls back to the install report.
    struct Case {
        std::string url;
        const char* body;
        int length;
    } failures[] = {
        {Url("H5_HTTP_PORT", "/api/status/500"), "{}", 2},  // answered, but not 2xx
        {Url("H5_CLOSED_PORT", "/api/x"), "{}", 2},          // nothing listens
        {"ftp://127.0.0.1/x", "{}", 2},                      // not HTTP
        {"not a url", "{}", 2},
        {Url("H5_HTTP_PORT", "/api/negative"), "{}", -1},   // a negative length is no body
    };
    for (const Case& c : failures)
        EXPECT_EQ(Get<Post>("stat_http_post")(c.url.c_str(), c.body, c.length, true), 0) << c.url;
    EXPECT_EQ(Get<Post>("stat_http_post")(nullptr, nullptr, 0, true), 0);
    EXPECT_EQ(Received("negative"), "") << "nothing was sent";
}

}  // namespace
