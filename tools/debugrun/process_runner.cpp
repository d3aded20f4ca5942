#include "process_runner.h"

#include <algorithm>
#include <cstdio>
#include <map>

#include "platform/text.h"
#include "platform/unique_resource.h"
#include "thread_stacks.h"

namespace debugrun {
namespace {

// Wine delivers OutputDebugStringW as ANSI text; Windows may deliver either form.
std::wstring ReadDebugString(HANDLE process, const OUTPUT_DEBUG_STRING_INFO& info) {
    size_t units = info.nDebugStringLength;
    // The length counts characters, so 6 units are 12 bytes when wide and 6 when ANSI. A failed
    // read gives an empty line, which the caller still records.
    size_t bytes = units * (info.fUnicode ? sizeof(wchar_t) : 1);
    std::string raw(bytes, '\0');
    SIZE_T read = 0;
    if (!ReadProcessMemory(process, info.lpDebugStringData, raw.data(), bytes, &read)) return L"";
    raw.resize(read);
    std::wstring text;
    if (info.fUnicode) {
        text.assign(reinterpret_cast<const wchar_t*>(raw.data()), raw.size() / sizeof(wchar_t));
    } else {
        // The first call asks for the wide length, the second fills the buffer. With an explicit
        // byte count a terminator is converted too, and the trimming below drops it.
        int n = MultiByteToWideChar(CP_ACP, 0, raw.data(), static_cast<int>(raw.size()), nullptr, 0);
        text.resize(static_cast<size_t>(n));
        MultiByteToWideChar(CP_ACP, 0, raw.data(), static_cast<int>(raw.size()), text.data(), n);
    }
    while (!text.empty() && text.back() == L'\0') text.pop_back();
    return text;
}

// A run that times out is a hang worth tracing: where every thread stood goes to stderr,
// into the log of whatever test saw it.
void ReportStacks(const std::wstring& commandLine, const std::vector<std::wstring>& stacks) {
    std::string text = "debugrun: time-out; the stacks of " + platform::WideToUtf8(commandLine) + "\n";
    for (const std::wstring& line : stacks) text += platform::WideToUtf8(line) + "\n";
    fputs(text.c_str(), stderr);
    fflush(stderr);
}

}  // namespace

ProcessResult RunAndCapture(const std::wstring& commandLine, DWORD timeoutMs, const std::wstring& killAt) {
    return RunAndCapture(commandLine, timeoutMs, killAt, nullptr);
}

// With atPause, killAt names the line to pause at instead of the line to end at.
ProcessResult RunAndCapture(const std::wstring& commandLine, DWORD timeoutMs, const std::wstring& killAt,
                            const std::function<void()>& atPause) {
    ProcessResult result;
    std::wstring mutableLine = commandLine;
    STARTUPINFOW si{};
    si.cb = sizeof si;
    PROCESS_INFORMATION pi{};
    if (!CreateProcessW(nullptr, mutableLine.data(), nullptr, nullptr, FALSE,
                        DEBUG_ONLY_THIS_PROCESS, nullptr, nullptr, &si, &pi))
        return result;
    result.started = true;
    result.pid = pi.dwProcessId;
    platform::UniqueHandle process(pi.hProcess), thread(pi.hThread);

    std::map<DWORD, HANDLE> threads;  // the debug events' handles, closed by the system
    ULONGLONG deadline = GetTickCount64() + timeoutMs;
    for (;;) {
        DEBUG_EVENT ev{};
        ULONGLONG now = GetTickCount64();
        DWORD wait = now < deadline ? static_cast<DWORD>(deadline - now) : 0;
        if (!WaitForDebugEvent(&ev, wait)) {
            if (!result.timedOut) {
                result.timedOut = true;
                result.stacksAtTimeOut = DescribeThreadStacks(process.get(), threads);
                ReportStacks(commandLine, result.stacksAtTimeOut);
                TerminateProcess(process.get(), 0xDEAD);
                deadline = GetTickCount64() + 10000;
                continue;
            }
            break;
        }
        DWORD status = DBG_CONTINUE;
        switch (ev.dwDebugEventCode) {
            case CREATE_PROCESS_DEBUG_EVENT:
                if (ev.u.CreateProcessInfo.hFile) CloseHandle(ev.u.CreateProcessInfo.hFile);
                threads[ev.dwThreadId] = ev.u.CreateProcessInfo.hThread;
                break;
            case CREATE_THREAD_DEBUG_EVENT:
                threads[ev.dwThreadId] = ev.u.CreateThread.hThread;
                break;
            case EXIT_THREAD_DEBUG_EVENT:
                threads.erase(ev.dwThreadId);
                break;
            case LOAD_DLL_DEBUG_EVENT:
                if (ev.u.LoadDll.hFile) CloseHandle(ev.u.LoadDll.hFile);
                break;
            case OUTPUT_DEBUG_STRING_EVENT:
                result.debugLines.push_back(ReadDebugString(process.get(), ev.u.DebugString));
                // The program waits inside OutputDebugString until this event is continued.
                if (!killAt.empty() && !result.killed && !result.paused &&
                    result.debugLines.back().find(killAt) != std::wstring::npos) {
                    if (atPause) {
                        result.paused = true;
                        atPause();
                    } else {
                        result.killed = true;
                        TerminateProcess(process.get(), 0xDEAD);
                    }
                }
                break;
            case EXCEPTION_DEBUG_EVENT:
                // The loader's initial breakpoint is ours to swallow; real exceptions go
                // back to the program so it behaves as it would without a debugger.
                if (ev.u.Exception.ExceptionRecord.ExceptionCode != EXCEPTION_BREAKPOINT)
                    status = DBG_EXCEPTION_NOT_HANDLED;
                break;
            default:
                break;
        }
        bool exited = ev.dwDebugEventCode == EXIT_PROCESS_DEBUG_EVENT;
        if (exited) result.exitCode = ev.u.ExitProcess.dwExitCode;
        ContinueDebugEvent(ev.dwProcessId, ev.dwThreadId, status);
        if (exited) break;
    }
    return result;
}

// Captured lines keep their line ends, so "done" does not match an entry that ends in a newline.
bool HasLine(const ProcessResult& result, const std::wstring& text) {
    return std::find(result.debugLines.begin(), result.debugLines.end(), text) != result.debugLines.end();
}

}  // namespace debugrun
