// The daily log file: its path, the clean-up of earlier days' files and the spdlog logger.
#include "platform/kt_base_log.h"

#include <windows.h>

#include <spdlog/sinks/basic_file_sink.h>
#include <spdlog/sinks/daily_file_sink.h>
#include <spdlog/spdlog.h>

#include <cstdio>
#include <cwchar>
#include <cwctype>

#include "platform/files.h"
#include "platform/long_paths.h"
#include "platform/text.h"
#include "platform/unique_resource.h"

namespace platform {

// Made on first use, so code that logs early finds an object, though one without a logger.
CKTBaseLog& CKTBaseLog::Instance() {
    static CKTBaseLog instance;
    return instance;
}

// Returns a pointer into path, not a copy: "src\a/b.cpp" gives "b.cpp", and a path without
// separators comes back whole.
const char* SourceFileName(const char* path) {
    const char* name = path;
    for (const char* p = path; *p; ++p)
        if (*p == '/' || *p == '\\') name = p + 1;
    return name;
}

namespace {

// True for "<base>_YYYY-MM-DD.log", the names of this program's own daily logs.
bool IsDailyLogName(const std::wstring& name, const std::wstring& base) {
    if (name.compare(0, base.size(), base) != 0 || name.size() <= base.size() || name[base.size()] != L'_')
        return false;
    const std::wstring date = name.substr(base.size() + 1);
    const wchar_t shape[] = L"9999-99-99.log";
    // Equal lengths keep date[i] in range below and turn away names with a tail, such as
    // "Install_2024-05-01.log.bak".
    if (date.size() != wcslen(shape)) return false;
    for (size_t i = 0; shape[i]; ++i) {
        bool digitWanted = shape[i] == L'9';
        // A 9 in the shape accepts any digit, other characters must match exactly. Only the form
        // is tested, so "2024-99-99.log" passes too.
        if (digitWanted ? !iswdigit(date[i]) : date[i] != shape[i]) return false;
    }
    return true;
}

}  // namespace

std::wstring LogFilePath() {
    // Without a temporary folder there is no log: "" + "\Install.log" would be the drive's root.
    std::wstring folder = TempFolder();
    if (folder.empty()) return std::wstring();
    if (folder.back() != L'\\') folder += L'\\';
    return folder + L"Install.log";
}

void CleanOldLogs(const std::wstring& folder, const std::wstring& base) {
    SYSTEMTIME now;
    GetLocalTime(&now);
    wchar_t date[32];
    swprintf(date, 32, L"_%d-%02d-%02d.log", now.wYear, now.wMonth, now.wDay);
    // Must stay the same form as the names the daily sink gives its files, or the clean-up would
    // try to delete today's log.
    const std::wstring today = base + date;

    bool listed = ForEachDirectoryEntry(folder + L"\\*.*", [&](const WIN32_FIND_DATAW& found) {
        const std::wstring name = found.cFileName;
        // Only this program's own dated logs: other files that merely share the prefix
        // (Install_notes.txt) belong to someone else.
        if (name != today && IsDailyLogName(name, base)) DeleteFileW((folder + L"\\" + name).c_str());
    });
    if (!listed) fputs("\xcb\xd1\xcb\xf7\xca\xa7\xb0\xdc!", stdout);  // "搜索失败!" in code page 936
}

void CleanOldLogs(const char* folder, const char* base) {
    CleanOldLogs(AnsiToWide(folder), AnsiToWide(base));
}

void CKTBaseLog::InitLogger(const char* path) { InitLogger(AnsiToWide(path)); }

void CKTBaseLog::InitLogger(const std::wstring& path) {
    const size_t slash = path.find_last_of(L'\\');
    // A bare file name means the current folder.
    const std::wstring folder = slash == std::wstring::npos ? L"." : path.substr(0, slash);
    std::wstring base = slash == std::wstring::npos ? path : path.substr(slash + 1);
    // "Install.log" becomes "Install"; a name without a dot stays whole, because npos takes
    // everything.
    base = base.substr(0, base.find_last_of(L'.'));
    CleanOldLogs(folder, base);

    std::shared_ptr<spdlog::sinks::daily_file_sink_mt> sink;
    try {
        // The final false appends instead of truncating, so a second run on the same day keeps the
        // first one's records.
        sink = std::make_shared<spdlog::sinks::daily_file_sink_mt>(path, 23, 59, false);
    } catch (const spdlog::spdlog_ex& e) {
        OutputDebugStringA(e.what());
        // An earlier logger, if there was one, stays in use; logging trouble does not stop the
        // caller.
        return;
    } catch (...) {
        OutputDebugStringA("Unknown exception in InitLogger");
        return;
    }
    Use(sink);
}

bool CKTBaseLog::InitLoggerAt(const std::wstring& path) {
    std::shared_ptr<spdlog::sinks::basic_file_sink_mt> sink;
    try {
        sink = std::make_shared<spdlog::sinks::basic_file_sink_mt>(path, false);
    } catch (const spdlog::spdlog_ex& e) {
        OutputDebugStringA(e.what());
        return false;
    }
    Use(sink);
    return true;
}

void CKTBaseLog::Use(std::shared_ptr<spdlog::sinks::sink> sink) {
    logger_ = std::make_shared<spdlog::logger>("both", std::move(sink));
    spdlog::drop("both");  // a second set-up replaces the first instead of throwing
    spdlog::register_logger(logger_);
    logger_->set_level(spdlog::level::info);
    logger_->set_pattern("[%Y-%m-%d %H:%M:%S.%e] [%^%l%$] [%t] %v", spdlog::pattern_time_type::local);
    // Each record of level info or above reaches the file at once, so the last lines before a
    // crash are not lost in a buffer.
    logger_->flush_on(spdlog::level::info);
}

}  // namespace platform
