// The library's one process-wide state and the JSON messages built from it.
#include "report_state.h"

#include <mutex>

namespace rnstat {

namespace {

// Version texts come from callers as raw bytes: escape what would break the JSON string.
std::string JsonString(const std::string& text) {
    // The byte is read as unsigned so that UTF-8 bytes from 0x80 up stay above 0x20 and pass
    // through unchanged; as signed chars they would be negative and be escaped as control
    // characters.
    static const char kHex[] = "0123456789abcdef";
    std::string out = "\"";
    for (unsigned char c : text) {
        if (c == '"' || c == '\\') {
            out += '\\';
            out += static_cast<char>(c);
        } else if (c < 0x20) {
            // Control bytes become a four-digit escape: 0x1f gives the digits 0, 0, then kHex[1]
            // and kHex[15], so "001f".
            out += "\\u00";
            out += kHex[c >> 4];
            out += kHex[c & 15];
        } else {
            out += static_cast<char>(c);
        }
    }
    return out + "\"";
}

std::mutex& StateLock() {
    static std::mutex lock;
    return lock;
}

// Call only with StateLock() held, and don't keep the reference after releasing it.
ReportState& StateUnlocked() {
    static ReportState state;
    return state;
}

}  // namespace

// The lock isn't recursive: change must not call UpdateState or SnapshotState itself.
void UpdateState(const std::function<void(ReportState&)>& change) {
    std::lock_guard<std::mutex> guard(StateLock());
    change(StateUnlocked());
}

ReportState SnapshotState() {
    std::lock_guard<std::mutex> guard(StateLock());
    return StateUnlocked();
}

std::string InstallReportJson(const ReportState& s) {
    return "{\"kind\":" + std::to_string(s.installKind) + ",\"unionid\":" + std::to_string(s.unionId) +
           ",\"appid\":" + std::to_string(s.appId) + ",\"level\":" + std::to_string(s.level) +
           ",\"version\":" + JsonString(s.version) + "}";
}

std::string ActionsJson(const ReportState& s, const int* ids, int count) {
    std::string out = "{\"actions\":[";
    // Null ids or a count of zero or less leave the array empty; ids 3 and 7 give "[3,7]".
    for (int i = 0; ids && i < count; ++i) {
        if (i) out += ',';
        out += std::to_string(ids[i]);
    }
    return out + "],\"appid\":" + std::to_string(s.appId) + ",\"unionid\":" + std::to_string(s.unionId) + "}";
}

}  // namespace rnstat
