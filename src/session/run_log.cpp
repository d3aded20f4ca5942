#include "session/run_log.h"

#include "platform/debug_output.h"
#include "platform/kt_base_log.h"

namespace session {

RunLog StartRunLog(const std::wstring& namedPath) {
    platform::CKTBaseLog& log = platform::CKTBaseLog::Instance();
    if (!namedPath.empty()) {
        if (log.InitLoggerAt(namedPath)) return RunLog::kNamed;
        platform::DebugLine(L"log file cannot be written: %s", namedPath.c_str());
        return RunLog::kNotWritable;
    }
    const std::wstring daily = platform::LogFilePath();
    if (daily.empty()) return RunLog::kNone;
    log.InitLogger(daily);
    return RunLog::kDaily;
}

}  // namespace session
