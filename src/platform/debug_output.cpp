// The debug-line channel and the three-line failure report, formatted and sent to the debugger.
#include "platform/debug_output.h"

#include <windows.h>

#include <cstdarg>
#include <cstdio>
#include <mutex>

namespace platform {
namespace {

constexpr size_t kLineUnits = 1024;  // tag, text and terminator
constexpr wchar_t kTag[] = L"ky ";
constexpr size_t kTagUnits = 3;

std::mutex& ObserverLock() {
    static std::mutex lock;
    return lock;
}

DebugLineObserver& Observer() {
    static DebugLineObserver observer;
    return observer;
}

void Send(const wchar_t* line) {
    OutputDebugStringW(line);
    // Held during the call, so an observer must not write a debug line or replace itself: the
    // mutex is not recursive.
    std::lock_guard<std::mutex> guard(ObserverLock());
    if (Observer()) Observer()(line);
}

void FormatAndSend(const wchar_t* format, va_list args) {
    wchar_t line[kLineUnits];
    wcscpy(line, kTag);
    // _vsnwprintf leaves no terminator when the text is cut; the last unit is kept for it.
    _vsnwprintf(line + kTagUnits, kLineUnits - kTagUnits - 1, format, args);
    // Text fills at most units 3 to 1022, so a cut line ends here at 1023.
    line[kLineUnits - 1] = L'\0';
    Send(line);
}

void FormatAndSendVar(const wchar_t* format, ...) {
    va_list args;
    va_start(args, format);
    FormatAndSend(format, args);
    va_end(args);
}

}  // namespace

void DebugLine(const wchar_t* format, ...) {
    va_list args;
    va_start(args, format);
    FormatAndSend(format, args);
    va_end(args);
}

void ReportFailure(const wchar_t* description, const char* file, int line) {
    // Taken first, since sending a line may change the last error.
    DWORD error = GetLastError();
    const wchar_t* d = description ? description : L"";
    FormatAndSendVar(L"%sky file:%hs\r\n", d, file);
    FormatAndSendVar(L"%sky line:%d\r\n", d, line);
    FormatAndSendVar(L"%sky err:%d\r\n", d, static_cast<int>(error));
}

void ReportFailureDescribed(const char* file, int line, const wchar_t* format, ...) {
    DWORD error = GetLastError();
    va_list args;
    va_start(args, format);
    FormatAndSend(format, args);
    va_end(args);
    // Puts the saved error back for ReportFailure to read.
    SetLastError(error);
    ReportFailure(L"", file, line);
}

void SetDebugLineObserver(DebugLineObserver observer) {
    std::lock_guard<std::mutex> guard(ObserverLock());
    Observer() = std::move(observer);
}

}  // namespace platform
