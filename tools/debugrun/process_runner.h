// Runs a program to its end as its debugger, so a test sees its exit code and every line
// it wrote with OutputDebugString, in order.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

namespace debugrun {

struct ProcessResult {
    bool started = false;
    bool timedOut = false;
    DWORD exitCode = 0;
    std::vector<std::wstring> debugLines;  // one entry per OutputDebugString call
};

// commandLine is passed to CreateProcessW as it stands (quote the program path).
ProcessResult RunAndCapture(const std::wstring& commandLine, DWORD timeoutMs = 60000);

// True when some captured line equals text exactly.
bool HasLine(const ProcessResult& result, const std::wstring& text);

}  // namespace debugrun
