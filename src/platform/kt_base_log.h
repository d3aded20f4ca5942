// The installer's log file: a daily file in the user's temporary folder, written through one
// spdlog logger named "both". Writers use KT_LOG, which adds the source-location prefix
// "[file function: line] " and skips the record when no logger exists.
#pragma once

#include <spdlog/logger.h>

#include <memory>
#include <string>
#include <utility>

namespace platform {

class CKTBaseLog {
public:
    static CKTBaseLog& Instance();
    virtual ~CKTBaseLog() = default;

    // path: the undated log path (folder\Install.log). Kept wide all the way to the file:
    // a temporary folder outside the ANSI code page (a user name in another script) would
    // not survive a round trip through ANSI.
    void InitLogger(const std::wstring& path);
    // The same for a path in the thread's ANSI code page.
    void InitLogger(const char* path);
    // Logs to exactly path (appending), with no dated names and no clean-up of other files:
    // the file an administrator named. False when it cannot be opened.
    bool InitLoggerAt(const std::wstring& path);
    std::shared_ptr<spdlog::logger> GetLogger() const { return logger_; }

private:
    CKTBaseLog() = default;
    void Use(std::shared_ptr<spdlog::sinks::sink> sink);
    std::shared_ptr<spdlog::logger> logger_;
};

// The undated log path: the user's temporary folder and "Install.log". The records go to
// the dated files beside it ("Install_YYYY-MM-DD.log"). "" when the platform gives no
// temporary folder.
std::wstring LogFilePath();

// Deletes the earlier daily logs of base in folder ("base_YYYY-MM-DD.log"), keeping today's.
void CleanOldLogs(const std::wstring& folder, const std::wstring& base);
// The same for a folder and base in the thread's ANSI code page.
void CleanOldLogs(const char* folder, const char* base);

const char* SourceFileName(const char* path);

template <typename... Args>
void LogInfo(const char* file, const char* function, int line,
             fmt::format_string<Args...> format, Args&&... args) {
    std::shared_ptr<spdlog::logger> logger = CKTBaseLog::Instance().GetLogger();
    if (!logger) return;
    logger->info("[{} {}: {}] {}", SourceFileName(file), function, line,
                 fmt::format(format, std::forward<Args>(args)...));
}

}  // namespace platform

// KT_LOG("strAppPath:{}", path): one info record with the source-location prefix.
#define KT_LOG(...) ::platform::LogInfo(__FILE__, __func__, __LINE__, __VA_ARGS__)
