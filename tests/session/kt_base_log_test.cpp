// The daily log: file name, record pattern, appending, the clean-up of earlier logs (and
// what it must leave alone), and a log that cannot be created.
#include <gtest/gtest.h>

#include <windows.h>
#include <io.h>

#include <spdlog/spdlog.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>
#include <string>

#include "platform/kt_base_log.h"
#include "platform/text.h"

namespace fs = std::filesystem;

namespace {

std::string Today(const char* base) {
    SYSTEMTIME now;
    GetLocalTime(&now);
    char name[MAX_PATH];
    snprintf(name, sizeof name, "%s_%d-%02d-%02d.log", base, now.wYear, now.wMonth, now.wDay);
    return name;
}

std::string ReadAll(const fs::path& path) {
    std::ifstream f(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(f), {});
}

void WriteFile(const fs::path& path, const std::string& text) {
    std::ofstream f(path, std::ios::binary);
    f << text;
}

// A fresh folder of its own under the temporary folder, removed afterwards.
class ScratchFolder {
public:
    explicit ScratchFolder(const char* name) {
        wchar_t temp[MAX_PATH];
        GetTempPathW(MAX_PATH, temp);
        path_ = fs::path(temp) / (std::string("h1_") + name + "_" + std::to_string(GetCurrentProcessId()));
        fs::remove_all(path_);
        fs::create_directories(path_);
    }
    ~ScratchFolder() {
        std::error_code ignored;
        fs::remove_all(path_, ignored);
    }
    const fs::path& path() const { return path_; }
    std::string Ansi() const { return platform::WideToAnsi(path_.wstring()); }

private:
    fs::path path_;
};

TEST(CleanOldLogs, DeletesOnlyEarlierDailyLogsOfTheBaseName) {
    ScratchFolder folder("clean");
    struct File {
        std::string name;
        bool survives;
    };
    const File files[] = {
        {"Install_2024-11-06.log", false},
        {"Install_2024-11-05.log", false},
        {Today("Install"), true},
        {"Install_notes.txt", true},          // someone else's file with the same prefix
        {"Installer_2024-01-01.log", true},   // another base name
        {"install_2024-01-01.log", true},     // the base name is compared case-sensitively
        {"Install_2024-1-01.log", true},      // not a dated name
        {"Install_2024-11-06.log.bak", true},
        {"Install_2024-11-06.txt", true},
        {"Install.log", true},
        {"Other_2024-11-06.log", true},
    };
    for (const File& f : files) WriteFile(folder.path() / f.name, "x");
    fs::create_directories(folder.path() / "Install_2024-11-07.log");  // a folder is not a log file

    platform::CleanOldLogs(folder.Ansi().c_str(), "Install");

    for (const File& f : files) EXPECT_EQ(fs::exists(folder.path() / f.name), f.survives) << f.name;
    EXPECT_TRUE(fs::is_directory(folder.path() / "Install_2024-11-07.log"));
}

TEST(CleanOldLogs, AFolderThatCannotBeListedIsReportedOnStandardOutput) {
    ScratchFolder folder("unlisted");
    fs::path captured = folder.path() / "stdout.txt";
    fflush(stdout);
    int saved = _dup(_fileno(stdout));
    FILE* file = _wfopen(captured.c_str(), L"wb");
    ASSERT_NE(file, nullptr);
    _dup2(_fileno(file), _fileno(stdout));
    platform::CleanOldLogs((folder.Ansi() + "\\missing").c_str(), "Install");
    fflush(stdout);
    _dup2(saved, _fileno(stdout));
    _close(saved);
    fclose(file);
    EXPECT_EQ(ReadAll(captured), "\xcb\xd1\xcb\xf7\xca\xa7\xb0\xdc!");  // "搜索失败!" in code page 936
}

TEST(KTBaseLog, WritesDatedRecordsWithThePatternAndAppends) {
    ScratchFolder folder("logger");
    fs::path dated = folder.path() / Today("Install");
    WriteFile(dated, "earlier record\r\n");                 // a second start on the same day
    WriteFile(folder.path() / "Install_2000-01-01.log", "old");

    std::string path = folder.Ansi() + "\\Install.log";
    platform::CKTBaseLog::Instance().InitLogger(path.c_str());
    auto logger = platform::CKTBaseLog::Instance().GetLogger();
    ASSERT_TRUE(logger);
    EXPECT_EQ(spdlog::get("both"), logger);
    int line = __LINE__ + 1;
    KT_LOG("value {} and {}", 5, "abc");
    logger->debug("below info: dropped");

    std::string text = ReadAll(dated);
    ASSERT_EQ(text.rfind("earlier record\r\n", 0), 0u) << "appended, not truncated";
    std::string record = text.substr(strlen("earlier record\r\n"));
    std::regex shape(R"(\[\d{4}-\d\d-\d\d \d\d:\d\d:\d\d\.\d{3}\] \[info\] \[(\d+)\] )"
                     R"(\[kt_base_log_test\.cpp TestBody: (\d+)\] value 5 and abc\r\n)");
    std::smatch match;
    ASSERT_TRUE(std::regex_match(record, match, shape)) << record;
    EXPECT_EQ(std::stoul(match[1].str()), GetCurrentThreadId());
    EXPECT_EQ(std::stoi(match[2].str()), line);
    EXPECT_FALSE(fs::exists(folder.path() / "Install.log")) << "records go to the dated file only";
    EXPECT_FALSE(fs::exists(folder.path() / "Install_2000-01-01.log"));
}

// A temporary folder named in scripts outside the ANSI code page (a Korean user name, a
// character outside the BMP): the log goes there all the same, and the clean-up finds it.
TEST(KTBaseLog, WritesIntoAFolderOutsideTheAnsiCodePage) {
    wchar_t temp[MAX_PATH];
    GetTempPathW(MAX_PATH, temp);
    const fs::path folder = fs::path(temp) / (L"h1_\uC0AC\uC6A9\uC790_\U0001F600_" + std::to_wstring(GetCurrentProcessId()));
    fs::remove_all(folder);
    fs::create_directories(folder);
    WriteFile(folder / "Install_2000-01-01.log", "old");
    platform::CKTBaseLog::Instance().InitLogger((folder / L"Install.log").wstring());
    ASSERT_TRUE(platform::CKTBaseLog::Instance().GetLogger()) << "the sink could not be made";
    KT_LOG("outside the code page {}", 1);
    EXPECT_NE(ReadAll(folder / Today("Install")).find("] outside the code page 1\r\n"), std::string::npos);
    EXPECT_FALSE(fs::exists(folder / "Install_2000-01-01.log")) << "the earlier log is cleaned up";
    std::error_code ignored;  // the logger still holds its file open
    fs::remove_all(folder, ignored);
}

TEST(KTBaseLog, ALogThatCannotBeCreatedLeavesNoLoggerAndWritersSkip) {
    ScratchFolder folder("nolog");
    WriteFile(folder.path() / "afile", "a file, not a folder");
    auto before = platform::CKTBaseLog::Instance().GetLogger();
    std::string path = folder.Ansi() + "\\afile\\Install.log";
    platform::CKTBaseLog::Instance().InitLogger(path.c_str());
    EXPECT_EQ(platform::CKTBaseLog::Instance().GetLogger(), before);
    if (!before) {
        EXPECT_FALSE(platform::CKTBaseLog::Instance().GetLogger());
    }
    KT_LOG("nothing to write to {}", 1);  // must not crash
    EXPECT_TRUE(fs::is_regular_file(folder.path() / "afile"));
}

// A temporary folder past MAX_PATH: the log goes there whole (Windows) or there is no log
// (Wine refuses such a folder); never "\Install.log" in the root of the current drive, whose
// clean-up would delete the root's dated logs.
TEST(KTBaseLog, LogFilePathIsNeverOutsideALongTemporaryFolder) {
    wchar_t temp[MAX_PATH];
    GetTempPathW(MAX_PATH, temp);
    const std::wstring longFolder = std::wstring(temp) + std::wstring(120, L'l') + L"\\" + std::wstring(150, L'm');
    std::wstring saved[2];
    const wchar_t* names[2] = {L"TMP", L"TEMP"};
    for (int i = 0; i < 2; ++i) {
        wchar_t value[MAX_PATH] = {};
        GetEnvironmentVariableW(names[i], value, MAX_PATH);
        saved[i] = value;
        SetEnvironmentVariableW(names[i], longFolder.c_str());
    }
    const std::wstring path = platform::LogFilePath();
    for (int i = 0; i < 2; ++i) SetEnvironmentVariableW(names[i], saved[i].c_str());
    EXPECT_TRUE(path.empty() || path == longFolder + L"\\Install.log") << platform::WideToUtf8(path);
}

TEST(KTBaseLog, LogFilePathIsInstallLogInTheTemporaryFolder) {
    wchar_t temp[MAX_PATH];
    GetTempPathW(MAX_PATH, temp);
    std::wstring expected = temp;
    if (expected.back() != L'\\') expected += L'\\';
    EXPECT_EQ(platform::LogFilePath(), expected + L"Install.log");
}

}  // namespace
