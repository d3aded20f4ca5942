#include "platform/kt_base_log.h"

#include <windows.h>
#include <shlwapi.h>

#include <spdlog/sinks/basic_file_sink.h>
#include <spdlog/sinks/daily_file_sink.h>
#include <spdlog/spdlog.h>

#include <cctype>
#include <cstdio>
#include <cstring>

#include "platform/files.h"
#include "platform/text.h"
#include "platform/unique_resource.h"

namespace platform {

CKTBaseLog& CKTBaseLog::Instance() {
    static CKTBaseLog instance;
    return instance;
}

const char* SourceFileName(const char* path) {
    const char* name = path;
    for (const char* p = path; *p; ++p)
        if (*p == '/' || *p == '\\') name = p + 1;
    return name;
}

namespace {

// True for "<base>_YYYY-MM-DD.log", the names of this program's own daily logs.
bool IsDailyLogName(const char* name, const char* base) {
    size_t baseLength = strlen(base);
    if (strncmp(name, base, baseLength) != 0 || name[baseLength] != '_') return false;
    const char* date = name + baseLength + 1;
    const char shape[] = "9999-99-99.log";
    if (strlen(date) != sizeof shape - 1) return false;
    for (size_t i = 0; shape[i]; ++i) {
        bool digitWanted = shape[i] == '9';
        if (digitWanted ? !isdigit(static_cast<unsigned char>(date[i])) : date[i] != shape[i]) return false;
    }
    return true;
}

}  // namespace

std::wstring LogFilePath() {
    wchar_t path[MAX_PATH] = {};
    GetTempPathW(MAX_PATH, path);
    PathAddBackslashW(path);
    return std::wstring(path) + L"Install.log";
}

void CleanOldLogs(const char* folder, const char* base) {
    SYSTEMTIME now;
    GetLocalTime(&now);
    char today[MAX_PATH];
    snprintf(today, sizeof today, "%s_%d-%02d-%02d.log", base, now.wYear, now.wMonth, now.wDay);

    const std::wstring wideFolder = AnsiToWide(folder);
    bool listed = ForEachDirectoryEntry(wideFolder + L"\\*.*", [&](const WIN32_FIND_DATAW& found) {
        std::string name = WideToAnsi(found.cFileName);
        // Only this program's own dated logs: other files that merely share the prefix
        // (Install_notes.txt) belong to someone else.
        if (name != today && IsDailyLogName(name.c_str(), base))
            DeleteFileW((wideFolder + L"\\" + found.cFileName).c_str());
    });
    if (!listed) fputs("\xcb\xd1\xcb\xf7\xca\xa7\xb0\xdc!", stdout);  // "搜索失败!" in code page 936
}

void CKTBaseLog::InitLogger(const char* path) {
    char copy[MAX_PATH] = {};
    strncpy(copy, path, MAX_PATH - 1);
    char base[MAX_PATH] = {};
    PathRemoveExtensionA(copy);
    strncpy(base, PathFindFileNameA(copy), MAX_PATH - 1);
    PathRemoveFileSpecA(copy);
    CleanOldLogs(copy, base);

    std::shared_ptr<spdlog::sinks::daily_file_sink_mt> sink;
    try {
        // The sink takes a wide path; the narrow one converts back without loss, since it
        // was made from the wide temporary folder in the same code page.
        sink = std::make_shared<spdlog::sinks::daily_file_sink_mt>(platform::AnsiToWide(path), 23, 59, false);
    } catch (const spdlog::spdlog_ex& e) {
        OutputDebugStringA(e.what());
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
    logger_->flush_on(spdlog::level::info);
}

}  // namespace platform
