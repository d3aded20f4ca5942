// The statistics module against the product's rnstat.dll, read back through the library's
// call journal: channel ids, what Init passes, the version, actions and their order,
// dropping queued actions at Uninit, the data file, a missing library or missing exports
// (through a probe program copied into folders of its own). The windowed run's use of the
// module is in stat_windowed_run_test.cpp.
#include <gtest/gtest.h>

#include <windows.h>
#include <shlobj.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "platform/kt_base_log.h"
#include "platform/text.h"
#include "process_runner.h"
#include "stats/kt_stat_module.h"
#include "test_files.h"
#include "test_paths.h"

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

const wchar_t kProductKey[] = L"SOFTWARE\\ZUZevedStatTest";
const wchar_t kHost[] = L"dispatch.stat.example.net";
const std::wstring kStatsDir = TEST_BINARY_DIR L"\\tests\\stats\\";

std::wstring Unique(const std::wstring& what) {
    return what + L"-" + std::to_wstring(GetCurrentProcessId()) + L"-" + std::to_wstring(GetTickCount64());
}

fs::path OwnFolder() {
    wchar_t path[MAX_PATH];
    GetModuleFileNameW(nullptr, path, MAX_PATH);
    return fs::path(path).parent_path();
}

std::vector<std::string> JournalLines(const fs::path& folder) {
    return testsupport::ReadLines((folder / L"rnstat.journal").wstring());
}

std::vector<std::string> Only(const std::vector<std::string>& lines, const std::string& exportName) {
    std::vector<std::string> found;
    for (const std::string& line : lines)
        if (line == exportName || line.rfind(exportName + "\t", 0) == 0) found.push_back(line);
    return found;
}

fs::path LocalAppData() {
    wchar_t path[MAX_PATH];
    EXPECT_EQ(SHGetFolderPathW(nullptr, CSIDL_LOCAL_APPDATA, nullptr, SHGFP_TYPE_CURRENT, path), S_OK);
    return path;
}

fs::path DataFolder() { return LocalAppData() / L"ZIRovarir" / L"data"; }

HKEY CreateProductKey() {
    HKEY key = nullptr;
    EXPECT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, kProductKey, 0, nullptr, 0, KEY_SET_VALUE, nullptr, &key, nullptr),
              ERROR_SUCCESS);
    return key;
}

void SetUnionId(DWORD type, const void* data, DWORD size) {
    HKEY key = CreateProductKey();
    EXPECT_EQ(RegSetValueExW(key, L"UnionId", 0, type, static_cast<const BYTE*>(data), size), ERROR_SUCCESS);
    RegCloseKey(key);
}

void SetUnionId(DWORD value) { SetUnionId(REG_DWORD, &value, sizeof value); }

// Everything posted to the module's worker so far has run.
bool Drain(stats::KTStatModule& module) {
    auto done = std::make_shared<std::promise<void>>();
    std::future<void> ran = done->get_future();
    module.PostTask(std::make_shared<stats::EasyTask0>(nullptr, [done] { done->set_value(); }));
    return ran.wait_for(10s) == std::future_status::ready;
}

// Every test here uses the journal beside this program and its own product key; ctest runs
// them one at a time (resource lock), each in a fresh process.
class StatModule : public ::testing::Test {
protected:
    void SetUp() override {
        RegDeleteTreeW(HKEY_CURRENT_USER, kProductKey);
        std::error_code ignored;
        fs::remove(OwnFolder() / L"rnstat.journal", ignored);
    }
    void TearDown() override {
        module_->Uninit();
        RegDeleteTreeW(HKEY_CURRENT_USER, kProductKey);
    }
    std::vector<std::string> Journal() { return JournalLines(OwnFolder()); }

    std::shared_ptr<stats::KTStatModule> module_ = stats::KTStatModule::Instance();
};

TEST_F(StatModule, ChannelIdComesFromUnionIdWhenItIsADwordOfAtLeast100) {
    const unsigned long long qword = 26300;
    const wchar_t text[] = L"26300";
    const DWORD binary = 26300;
    struct Case {
        const char* name;
        std::function<void()> set;
        const char* expected;
    } cases[] = {
        {"no key", [] {}, "4003"},
        {"key without value", [] { RegCloseKey(CreateProductKey()); }, "4003"},
        {"0", [] { SetUnionId(0); }, "4003"},
        {"99", [] { SetUnionId(99); }, "4003"},
        {"100", [] { SetUnionId(100); }, "100"},
        {"26300", [] { SetUnionId(26300); }, "26300"},
        {"2147483647", [] { SetUnionId(2147483647); }, "2147483647"},
        {"0xFFFFFFFF (negative as the library's int)", [] { SetUnionId(0xFFFFFFFFu); }, "4003"},
        {"REG_SZ", [&] { SetUnionId(REG_SZ, text, sizeof text); }, "4003"},
        {"REG_QWORD", [&] { SetUnionId(REG_QWORD, &qword, sizeof qword); }, "4003"},
        {"REG_BINARY of four bytes", [&] { SetUnionId(REG_BINARY, &binary, sizeof binary); }, "4003"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RegDeleteTreeW(HKEY_CURRENT_USER, kProductKey);
        std::error_code ignored;
        fs::remove(OwnFolder() / L"rnstat.journal", ignored);
        c.set();
        EXPECT_TRUE(module_->Init(163, kProductKey, kHost, L""));
        module_->Uninit();
        EXPECT_EQ(Only(Journal(), "stat_unionid"), std::vector<std::string>{std::string("stat_unionid\t") + c.expected});
    }
}

// The whole conversation of one start and stop: product id (low 8 bits), channel, this
// program's product version (7.8.9.10, not its file version 1.2.3.4), the dispatch
// address, then the readiness question; at the end offline and close.
TEST_F(StatModule, InitAndUninitCallTheLibraryInOrderWithTheseValues) {
    SetUnionId(26300);
    struct Case {
        int productId;
        const char* appid;
    } cases[] = {{163, "163"}, {419, "163"}, {0, "0"}, {255, "255"}, {256, "0"}, {-1, "255"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.productId);
        std::error_code ignored;
        fs::remove(OwnFolder() / L"rnstat.journal", ignored);
        EXPECT_TRUE(module_->Init(c.productId, kProductKey, kHost, L""));
        EXPECT_FALSE(module_->IsStopped());
        module_->Uninit();
        EXPECT_TRUE(module_->IsStopped());
        EXPECT_EQ(Journal(), (std::vector<std::string>{
                                 std::string("stat_appid\t") + c.appid,
                                 "stat_unionid\t26300",
                                 "stat_version_ex\t7\t8\t9\t10",
                                 "stat_dispatch_addr\tdispatch.stat.example.net\t8700",
                                 "stat_init",
                                 "stat_offline",
                                 "stat_close\t200",
                             }));
    }
}

TEST_F(StatModule, DispatchHostReachesTheLibraryInTheAnsiCodePage) {
    if (GetACP() != 936) GTEST_SKIP() << "needs code page 936, the product's users' code page";
    EXPECT_TRUE(module_->Init(163, kProductKey, L"统计.example", L""));
    // 统计 in GBK.
    EXPECT_EQ(Only(Journal(), "stat_dispatch_addr"),
              std::vector<std::string>{"stat_dispatch_addr\t\xCD\xB3\xBC\xC6.example\t8700"});
}

// An action posted before Init waits for the worker, which starts with the library bound.
TEST_F(StatModule, ActionsReachTheLibraryOneAtATimeInPostingOrder) {
    EXPECT_TRUE(module_->ReportAction(25104));
    ASSERT_TRUE(module_->Init(163, kProductKey, L"127.0.0.1", L""));
    for (int id : {25106, 25103, 1, 25105}) EXPECT_TRUE(module_->ReportAction(id));
    ASSERT_TRUE(Drain(*module_));
    module_->Uninit();
    std::vector<std::string> journal = Journal();
    ASSERT_GE(journal.size(), 5u);
    // After the start-up calls, before the goodbye.
    EXPECT_EQ(std::vector<std::string>(journal.begin() + 5, journal.end()),
              (std::vector<std::string>{
                  "stat_mutilaction\t25104\t1\t0",
                  "stat_mutilaction\t25106\t1\t0",
                  "stat_mutilaction\t25103\t1\t0",
                  "stat_mutilaction\t1\t1\t0",
                  "stat_mutilaction\t25105\t1\t0",
                  "stat_offline",
                  "stat_close\t200",
              }));
}

// Uninit while the worker is busy: the running task finishes before Uninit returns, the
// actions queued behind it never reach the library.
TEST_F(StatModule, UninitDropsActionsStillQueued) {
    ASSERT_TRUE(module_->Init(163, kProductKey, L"127.0.0.1", L""));
    std::promise<void> started, release;
    std::shared_future<void> released = release.get_future().share();
    std::atomic<bool> busyFinished{false};
    module_->PostTask(std::make_shared<stats::EasyTask0>(nullptr, [&, released] {
        started.set_value();
        released.wait();
        std::this_thread::sleep_for(50ms);
        busyFinished = true;
    }));
    EXPECT_TRUE(module_->ReportAction(25104));
    EXPECT_TRUE(module_->ReportAction(25106));
    ASSERT_EQ(started.get_future().wait_for(10s), std::future_status::ready);

    bool finishedWhenUninitReturned = false;
    std::thread window([&] {
        module_->Uninit();
        finishedWhenUninitReturned = busyFinished;
    });
    for (int i = 0; i < 10000 && !module_->IsStopped(); ++i) std::this_thread::sleep_for(1ms);
    EXPECT_TRUE(module_->IsStopped());  // Uninit has begun stopping the pool
    release.set_value();
    window.join();

    EXPECT_TRUE(finishedWhenUninitReturned);
    std::vector<std::string> journal = Journal();
    EXPECT_TRUE(Only(journal, "stat_mutilaction").empty());
    ASSERT_GE(journal.size(), 2u);
    EXPECT_EQ(journal[journal.size() - 2], "stat_offline");
    EXPECT_EQ(journal.back(), "stat_close\t200");

    // Dropped, not kept: a second start does not send them either.
    ASSERT_TRUE(module_->Init(163, kProductKey, L"127.0.0.1", L""));
    ASSERT_TRUE(Drain(*module_));
    module_->Uninit();
    EXPECT_TRUE(Only(Journal(), "stat_mutilaction").empty());
}

TEST_F(StatModule, ActionsAreAppendedToAnExistingDataFile) {
    std::wstring name = Unique(L"stat-actions") + L".dat";
    fs::path expected = DataFolder() / name;
    RemoveDirectoryW(DataFolder().c_str());  // gone when no other data file is in it
    ASSERT_TRUE(module_->Init(163, kProductKey, L"127.0.0.1", name));
    EXPECT_EQ(module_->DataFile(), expected.wstring());
    EXPECT_TRUE(fs::is_directory(DataFolder()));

    // The module writes only to a data file that exists.
    EXPECT_TRUE(module_->ReportAction(25104));
    ASSERT_TRUE(Drain(*module_));
    EXPECT_FALSE(fs::exists(expected));

    { std::ofstream create(expected); }
    for (int id : {25104, 25106, -7}) EXPECT_TRUE(module_->ReportAction(id));
    ASSERT_TRUE(Drain(*module_));
    EXPECT_EQ(testsupport::ReadWholeFile(expected.wstring()), "25104,\n25106,\n-7,\n");
    EXPECT_EQ(Only(Journal(), "stat_mutilaction").size(), 4u);
    std::error_code ignored;
    fs::remove(expected, ignored);
}

TEST_F(StatModule, DataFileNamesThatLeaveTheDataFolderAreRefused) {
    const wchar_t* names[] = {L"..\\stat-escape.dat", L"sub\\stat.dat", L"../stat-escape.dat", L"C:stat.dat",
                              L"C:\\stat-escape.dat", L"..", L"."};
    for (const wchar_t* name : names) {
        SCOPED_TRACE(testing::PrintToString(std::wstring(name)));
        EXPECT_TRUE(module_->Init(163, kProductKey, L"127.0.0.1", name));  // the library still starts
        EXPECT_EQ(module_->DataFile(), L"");
        module_->Uninit();
    }
    EXPECT_TRUE(module_->Init(163, kProductKey, L"127.0.0.1", L""));
    EXPECT_EQ(module_->DataFile(), L"");
}

// What a reader of the installer's log learns about the statistics start and stop.
TEST_F(StatModule, LogRecordsWhatInitSentAndTheStop) {
    fs::path folder = fs::temp_directory_path() / Unique(L"stat-log");
    fs::create_directories(folder);
    platform::CKTBaseLog::Instance().InitLogger(platform::WideToAnsi((folder / L"Install.log").wstring()).c_str());
    SetUnionId(26300);
    EXPECT_TRUE(module_->Init(419, kProductKey, kHost, L""));
    module_->Uninit();
    std::string log;
    for (const fs::directory_entry& entry : fs::directory_iterator(folder))
        log += testsupport::ReadWholeFile(entry.path().wstring());
    EXPECT_NE(log.find("] statistics: appid 163 unionid 26300 version 7.8.9.10 dispatch "
                       "dispatch.stat.example.net:8700 stat_init true"),
              std::string::npos)
        << log;
    EXPECT_NE(log.find("] statistics module stopped"), std::string::npos) << log;
    std::error_code ignored;
    fs::remove_all(folder, ignored);  // the logger may still hold today's file open
}

// The probe program (no version information, unsigned) copied into a folder of its own, with
// the product's library, a library missing most exports, or none. The folder is in the build
// tree: an unsigned program loads no library from the temporary folder.
class ProbeFolder {
public:
    explicit ProbeFolder(const wchar_t* library) : folder_(fs::path(kStatsDir) / Unique(L"stat-probe")) {
        fs::create_directories(folder_);
        fs::copy_file(kStatsDir + L"probe\\stat_module_probe.exe", folder_ / L"stat_module_probe.exe");
        if (library) fs::copy_file(kStatsDir + library, folder_ / L"rnstat.dll");
    }
    ~ProbeFolder() {
        std::error_code ignored;
        fs::remove_all(folder_, ignored);
    }
    debugrun::ProcessResult Run(const std::wstring& arguments) {
        return debugrun::RunAndCapture(L"\"" + (folder_ / L"stat_module_probe.exe").wstring() + L"\" " + arguments);
    }
    std::vector<std::string> Journal() const { return JournalLines(folder_); }
    bool HasJournal() const { return fs::exists(folder_ / L"rnstat.journal"); }

private:
    fs::path folder_;
};

TEST_F(StatModule, AProgramWithoutVersionInformationReports1001) {
    ProbeFolder probe(L"probe\\rnstat.dll");
    debugrun::ProcessResult run = probe.Run(L"163 SOFTWARE\\ZUZevedStatTest - 25104");
    ASSERT_TRUE(run.started);
    EXPECT_EQ(run.exitCode, 1u);  // Init true
    EXPECT_EQ(probe.Journal(), (std::vector<std::string>{
                                   "stat_appid\t163",
                                   "stat_unionid\t4003",
                                   "stat_version_ex\t1\t0\t0\t1",
                                   "stat_dispatch_addr\t127.0.0.1\t8700",
                                   "stat_init",
                                   "stat_mutilaction\t25104\t1\t0",
                                   "stat_offline",
                                   "stat_close\t200",
                               }));
}

TEST_F(StatModule, WithoutTheLibraryInitFailsAndActionsOnlyReachTheDataFile) {
    ProbeFolder probe(nullptr);
    std::wstring name = Unique(L"stat-nolib") + L".dat";
    fs::path dataFile = DataFolder() / name;
    fs::create_directories(DataFolder());
    { std::ofstream create(dataFile); }
    debugrun::ProcessResult run = probe.Run(L"163 SOFTWARE\\ZUZevedStatTest " + name + L" 25104 25106");
    ASSERT_TRUE(run.started);
    EXPECT_EQ(run.exitCode, 0u);  // Init false, and the actions were still handled in time
    EXPECT_FALSE(probe.HasJournal());
    EXPECT_EQ(testsupport::ReadWholeFile(dataFile.wstring()), "25104,\n25106,\n");
    std::error_code ignored;
    fs::remove(dataFile, ignored);
}

TEST_F(StatModule, MissingExportsAreSkippedAndAMissingStatInitFailsInit) {
    ProbeFolder probe(L"partial\\rnstat.dll");
    SetUnionId(26300);
    debugrun::ProcessResult run = probe.Run(L"419 SOFTWARE\\ZUZevedStatTest - 25104 25106");
    ASSERT_TRUE(run.started);
    EXPECT_EQ(run.exitCode, 0u);  // no stat_init: Init false, nothing else broken
    EXPECT_EQ(probe.Journal(), (std::vector<std::string>{
                                   "stat_appid\t163",
                                   "stat_unionid\t26300",
                                   "stat_mutilaction\t25104\t1\t0",
                                   "stat_mutilaction\t25106\t1\t0",
                                   "stat_close\t200",
                               }));
}

}  // namespace
