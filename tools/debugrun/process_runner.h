// Runs a program to its end as its debugger, so a test sees its exit code and every line
// it wrote with OutputDebugString, in order.
#pragma once

#include <windows.h>

#include <functional>
#include <string>
#include <vector>

namespace debugrun {

struct ProcessResult {
    bool started = false;
    bool timedOut = false;
    bool killed = false;  // ended on purpose at the line killAt named
    bool paused = false;  // stopped at the line pauseAt named while atPause ran
    DWORD pid = 0;
    DWORD exitCode = 0;
    std::vector<std::wstring> debugLines;  // one entry per OutputDebugString call
    std::vector<std::wstring> stacksAtTimeOut;  // every thread's stack when it timed out
};

// commandLine is passed to CreateProcessW as it stands (quote the program path). With
// killAt, the program is terminated (exit code 0xDEAD) while it is stopped at the first debug
// line that contains killAt: an interruption at an exact point of its work.
ProcessResult RunAndCapture(const std::wstring& commandLine, DWORD timeoutMs = 60000,
                            const std::wstring& killAt = std::wstring());

// The same, but at the first debug line that contains pauseAt, atPause runs while the
// program is stopped inside OutputDebugString; then the program goes on: whatever atPause
// changes happens at that exact point of its work.
ProcessResult RunAndCapture(const std::wstring& commandLine, DWORD timeoutMs, const std::wstring& pauseAt,
                            const std::function<void()>& atPause);

// True when some captured line equals text exactly.
bool HasLine(const ProcessResult& result, const std::wstring& text);

}  // namespace debugrun
