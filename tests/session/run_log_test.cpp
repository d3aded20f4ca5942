// The run's log at start-up: the file the command line names, and no daily log when there
// is no temporary folder (never one in the current folder, which for the uninstaller's
// private copy is the system folder).
#include <gtest/gtest.h>

#include <windows.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/kt_base_log.h"
#include "platform/text.h"
#include "session/run_log.h"

namespace fs = std::filesystem;

namespace {

// Sets TMP and TEMP for the scope.
class TemporaryFolderVariables {
public:
    explicit TemporaryFolderVariables(const std::wstring& value) {
        for (int i = 0; i < 2; ++i) {
            wchar_t saved[MAX_PATH] = {};
            GetEnvironmentVariableW(kNames[i], saved, MAX_PATH);
            saved_[i] = saved;
            SetEnvironmentVariableW(kNames[i], value.c_str());
        }
    }
    ~TemporaryFolderVariables() {
        for (int i = 0; i < 2; ++i) SetEnvironmentVariableW(kNames[i], saved_[i].c_str());
    }

private:
    static constexpr const wchar_t* kNames[2] = {L"TMP", L"TEMP"};
    std::wstring saved_[2];
};

std::vector<std::wstring> Entries(const fs::path& folder) {
    std::vector<std::wstring> names;
    for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename().wstring());
    return names;
}

fs::path FreshFolder(const wchar_t* name) {
    wchar_t temp[MAX_PATH];
    GetTempPathW(MAX_PATH, temp);
    const fs::path folder = fs::path(temp) / name;
    fs::remove_all(folder);
    fs::create_directories(folder);
    return folder;
}

// Wine refuses a temporary folder past MAX_PATH: the run has no temporary folder. The
// current folder holds an earlier daily log of the empty base name, which a daily log
// started at "" would both clean up and write beside.
TEST(RunLog, WithoutATemporaryFolderNoLogIsStartedInTheCurrentFolder) {
    const fs::path current = FreshFolder(L"run-log-current");
    std::ofstream(current / L"_2020-01-01.log") << "earlier";
    wchar_t saved[MAX_PATH] = {};
    GetCurrentDirectoryW(MAX_PATH, saved);
    ASSERT_TRUE(SetCurrentDirectoryW(current.c_str()));

    wchar_t temp[MAX_PATH];
    GetTempPathW(MAX_PATH, temp);
    const std::wstring longFolder = std::wstring(temp) + std::wstring(120, L'l') + L"\\" + std::wstring(150, L'm');
    session::RunLog started;
    {
        TemporaryFolderVariables variables(longFolder);
        ASSERT_TRUE(platform::LogFilePath().empty()) << "this system gives a temporary folder past MAX_PATH";
        started = session::StartRunLog(L"");
    }
    KT_LOG("a record with no log to go to");
    SetCurrentDirectoryW(saved);

    EXPECT_EQ(started, session::RunLog::kNone);
    EXPECT_EQ(Entries(current), std::vector<std::wstring>{L"_2020-01-01.log"}) << "the current folder as it was";
    fs::remove_all(current);
}

TEST(RunLog, ANamedLogIsWrittenThereOrEndsTheRun) {
    const fs::path folder = FreshFolder(L"run-log-named");
    const fs::path named = folder / L"named.log";
    EXPECT_EQ(session::StartRunLog(named.wstring()), session::RunLog::kNamed);
    KT_LOG("a record in the named log");
    platform::CKTBaseLog::Instance().GetLogger()->flush();
    std::ifstream written(named);
    const std::string text((std::istreambuf_iterator<char>(written)), std::istreambuf_iterator<char>());
    EXPECT_NE(text.find("a record in the named log"), std::string::npos) << text;

    // A folder is no file a log can be written to.
    EXPECT_EQ(session::StartRunLog(folder.wstring()), session::RunLog::kNotWritable);
}

}  // namespace
