// The switches and exit codes as the README documents them, and what each switch does to
// a run: an unattended run shows nothing and answers every box, the log goes where /Log
// says, and a no-network install completes without sending anything.
#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <filesystem>
#include <regex>
#include <set>
#include <string>

#include "deploy_test_paths.h"
#include "deploy_test_support.h"
#include "error_box.h"
#include "install_test_paths.h"
#include "install_test_support.h"
#include "platform/unique_resource.h"
#include "test_files.h"
#include "test_paths.h"

namespace fs = std::filesystem;
using namespace deploytest;
using namespace installtest;

namespace {

const std::wstring kProbe = testsupport::BesideTestProgram(L"deploy_probe_setup.exe");
const std::wstring kInstaller = DEPLOY_INSTALL_TEST_SETUP;

TEST(Switches, UsageIsTheReadmeTables) {
    auto switches = ReadmeTable("Switches");
    auto codes = ReadmeTable("Exit codes");
    ASSERT_GE(switches.size(), 4u);
    ASSERT_GE(codes.size(), 5u);
    CapturedRun run = RunCapturingOutput(L"\"" + std::wstring(TEST_SETUP_EXE) + L"\" /?");
    ASSERT_TRUE(run.started);
    EXPECT_EQ(run.exitCode, 0u);
    // One line per row, in the README's order: the switch (or code), then its description.
    size_t at = 0;
    for (const auto* table : {&switches, &codes}) {
        for (const TableRow& row : *table) {
            size_t found = run.output.find("  " + row.first + " ", at);
            ASSERT_NE(found, std::string::npos) << row.first << " missing from /? output:\n" << run.output;
            size_t lineEnd = run.output.find('\n', found);
            std::string line = run.output.substr(found, lineEnd - found);
            EXPECT_TRUE(line.size() >= row.rest.size() && line.compare(line.size() - row.rest.size(), row.rest.size(), row.rest) == 0)
                << "/? line differs from the README row:\n" << line << "\n" << row.rest;
            at = lineEnd;
        }
    }
}

TEST(Switches, ExitCodesAreTheReadmeTable) {
    std::string header = testsupport::ReadWholeFile(DEPLOY_EXIT_CODES_HEADER);
    std::set<std::string> inCode, inReadme;
    std::regex value(R"(kExit\w+\s*=\s*(\d+))");
    for (auto it = std::sregex_iterator(header.begin(), header.end(), value); it != std::sregex_iterator(); ++it)
        inCode.insert((*it)[1]);
    for (const TableRow& row : ReadmeTable("Exit codes")) inReadme.insert(row.first);
    EXPECT_FALSE(inCode.empty());
    EXPECT_EQ(inCode, inReadme) << "every exit code the program has is documented, and no other";
}

// One run of the probe installer, whose install event asks a Yes/No question (No is the
// default), deletes a file the test holds open, posts to the loopback server and, when
// told, ends in a script error.
struct ProbeRun {
    explicit ProbeRun(const wchar_t* name) : folders(name) {
        locked = folders.temp + L"\\locked.txt";
        answers = folders.temp + L"\\answers.txt";
        log = folders.temp + L"\\deploy.log";
        holder.reset(CreateFileW(locked.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr));
    }
    debugrun::ProcessResult Run(const std::wstring& switches, bool fail) {
        ScopedEnvironment env;
        env.Set(L"TEMP", folders.temp);
        env.Set(L"TMP", folders.temp);
        env.Set(L"DEPLOY_PROBE_LOCKED", locked);
        env.Set(L"DEPLOY_PROBE_OUT", answers);
        env.Set(L"DEPLOY_PROBE_URL", L"http://127.0.0.1:" + Env(L"H5_HTTP_PORT") + L"/api/probe");
        env.Set(L"DEPLOY_PROBE_FAIL", fail ? L"1" : L"0");
        return debugrun::RunAndCapture(L"\"" + kProbe + L"\" -path=" + folders.install + L" " + switches, 60000);
    }
    std::vector<std::string> Answers() const { return Lines(testsupport::ReadWholeFile(answers)); }
    std::string Log() const { return testsupport::ReadWholeFile(log); }

    TestFolders folders;
    std::wstring locked, answers, log;
    platform::UniqueHandle holder;
};

TEST(Unattended, AnswersEveryBoxWithoutShowingIt) {
    ProbeRun probe(L"unattended");
    WindowWatcher watcher;
    debugrun::ProcessResult result = probe.Run(L"/Unattended /Log " + probe.log, true);
    ASSERT_TRUE(result.started);
    EXPECT_EQ(result.exitCode, 3u) << "the script error ends the run with its code";
    EXPECT_TRUE(watcher.Seen().empty()) << "a window appeared: " << Narrow(watcher.Seen().front());
    EXPECT_EQ(probe.Answers(), (std::vector<std::string>{"7", "true", "true"}))
        << "No (the default button), Ignore (the deletion counts as done), and the post went out";
    std::string log = probe.Log();
    EXPECT_TRUE(Contains(log, "unattended run: no message box is shown")) << log;
    EXPECT_TRUE(Contains(log, "message box \"probe caption\" not shown, answered No (7): probe question")) << log;
    EXPECT_TRUE(Contains(log, "answered Ignore (5)")) << log;
    EXPECT_TRUE(Contains(log, "answered OK (1)")) << log;
    EXPECT_TRUE(Contains(log, "probe script error")) << "the error box's text is in the log:\n" << log;
    EXPECT_TRUE(fs::exists(probe.locked)) << "the file held open is left behind";
}

// The same probe attended: the three boxes appear (and the watcher answers them as the
// unattended run does), so the watcher does see boxes when there are any.
TEST(Unattended, WithoutTheSwitchTheBoxesAppear) {
    ProbeRun probe(L"attended");
    WindowWatcher watcher;
    debugrun::ProcessResult result = probe.Run(L"/InstallSlience true /Log " + probe.log, true);
    ASSERT_TRUE(result.started);
    EXPECT_EQ(result.exitCode, 3u);
    std::vector<std::wstring> seen = watcher.Seen();
    auto shown = [&](const std::wstring& caption) {
        return std::find(seen.begin(), seen.end(), L"#32770: " + caption) != seen.end();
    };
    EXPECT_TRUE(shown(L"probe caption"));
    EXPECT_TRUE(shown(L"提示"));
    EXPECT_TRUE(shown(L":-( 杯具，脚本执行时发生错误"));
    EXPECT_EQ(probe.Answers(), (std::vector<std::string>{"7", "true", "true"}));
}

TEST(LogSwitch, WritesExactlyTheNamedFile) {
    ProbeRun probe(L"logpath");
    ASSERT_EQ(probe.Run(L"/Unattended /Log " + probe.log, false).exitCode, 0u);
    ASSERT_EQ(probe.Run(L"/Unattended /Log \"" + probe.log + L"\"", false).exitCode, 0u);
    std::string log = probe.Log();
    size_t first = log.find("unattended run: no message box is shown");
    ASSERT_NE(first, std::string::npos) << log;
    EXPECT_NE(log.find("unattended run: no message box is shown", first + 1), std::string::npos)
        << "the second run appends";
    EXPECT_FALSE(testsupport::DeletedAtRestart(probe.log)) << "a log the administrator named is kept";
    for (const auto& entry : fs::directory_iterator(probe.folders.temp))
        EXPECT_NE(entry.path().filename().wstring().rfind(L"Install_", 0), 0u)
            << "no daily log beside it: " << entry.path().string();
}

TEST(LogSwitch, UnwritableFileEndsWithCode7) {
    ProbeRun probe(L"badlog");
    // A missing folder is created; a file in place of the folder cannot be.
    debugrun::ProcessResult result = probe.Run(L"/Unattended /Log " + probe.locked + L"\\x.log", false);
    ASSERT_TRUE(result.started);
    EXPECT_EQ(result.exitCode, 7u);
    EXPECT_FALSE(fs::exists(probe.answers)) << "nothing ran";
}

// The sample product installed with the statistics endpoints on the loopback recorders: a
// normal install sends the report there (see the install tests); told not to, it does not.
TEST(NoNetwork, InstallCompletesAndNothingIsSent) {
    const std::wstring records = Env(L"H5_HTTP_RECORDS");
    ASSERT_FALSE(records.empty()) << "run by loopback_server.py";
    struct Case {
        const wchar_t* name;
        const wchar_t* switches;
        bool doNotTrack;
    };
    for (const Case& c : {Case{L"nonetwork", L"/NoNetwork", false}, Case{L"donottrack", L"", true}}) {
        SCOPED_TRACE(Narrow(c.name));
        {
            TestFolders folders(c.name);
            UdpRecorder udp;
            ScopedEnvironment env;
            env.Set(L"TEMP", folders.temp);
            env.Set(L"TMP", folders.temp);
            env.Set(L"INSTALL_TEST_UDP_PORT", std::to_wstring(udp.port()));
            if (c.doNotTrack) env.Set(L"DO_NOT_TRACK", L"1");
            debugrun::ProcessResult result = debugrun::RunAndCapture(
                L"\"" + kInstaller + L"\" -path=" + folders.install + L" " + c.switches + L" /InstallSlience true",
                180000);
            ASSERT_TRUE(result.started);
            EXPECT_EQ(result.exitCode, 0u);
            EXPECT_TRUE(fs::exists(folders.install + L"\\" + kMainExe)) << "the install completed";
            EXPECT_TRUE(fs::exists(folders.install + L"\\rnstat.dll"));
            EXPECT_FALSE(fs::exists(folders.install + L"\\rnstat.journal")) << "the statistics library was called";
            EXPECT_TRUE(udp.WaitFor(1, 2000).empty()) << "a datagram was sent";
            EXPECT_FALSE(fs::exists(records + L"\\InstallStat.txt")) << "the report was posted";
            std::string log = TodaysLog(folders.temp);
            EXPECT_TRUE(Contains(log, "no-network run: no connection is opened")) << log;
            EXPECT_TRUE(Contains(log, "no-network run: install report not sent")) << log;
            RemoveProductTraces();
        }
    }
}

}  // namespace
