// Collects the exact wide text of every debug line written while it lives (from any thread).
#pragma once

#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "platform/debug_output.h"

namespace testsupport {

class DebugLines {
public:
    DebugLines() {
        platform::SetDebugLineObserver([this](const std::wstring& line) {
            std::lock_guard<std::mutex> guard(lock_);
            lines_.push_back(line);
        });
    }
    ~DebugLines() { platform::SetDebugLineObserver(nullptr); }
    DebugLines(const DebugLines&) = delete;
    DebugLines& operator=(const DebugLines&) = delete;

    // The lines so far, kept.
    std::vector<std::wstring> Lines() {
        std::lock_guard<std::mutex> guard(lock_);
        return lines_;
    }
    // The lines so far, taken away.
    std::vector<std::wstring> Take() {
        std::lock_guard<std::mutex> guard(lock_);
        return std::exchange(lines_, {});
    }
    bool Has(const std::wstring& line) {
        std::lock_guard<std::mutex> guard(lock_);
        for (const std::wstring& l : lines_)
            if (l == line) return true;
        return false;
    }

private:
    std::mutex lock_;
    std::vector<std::wstring> lines_;
};

}  // namespace testsupport
