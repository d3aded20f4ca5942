// The debug-line channel: every line is "ky " followed by a formatted message, sent with
// OutputDebugStringW, built in a buffer of 1024 UTF-16 units (longer text is cut). A failed
// platform call is reported with the three-line form: description + "ky file:...",
// description + "ky line:...", description + "ky err:<last error>".
#pragma once

#include <functional>
#include <string>

namespace platform {

// printf-style wide format ("%s" takes a wide string, "%hs" a narrow one).
void DebugLine(const wchar_t* format, ...);

// The three-line failure report; reads GetLastError() before anything else.
void ReportFailure(const wchar_t* description, const char* file, int line);
// A description line (printf-style, as DebugLine) followed by the three failure lines with
// an empty description; the last error is read before the description line is written.
void ReportFailureDescribed(const char* file, int line, const wchar_t* format, ...);

// Tests observe the exact wide text of every line (Wine hands a debugger only ANSI text).
// The observer is called on the writing thread, after the line is sent.
using DebugLineObserver = std::function<void(const std::wstring&)>;
void SetDebugLineObserver(DebugLineObserver observer);

}  // namespace platform

// Report a failed platform call at this source position: REPORT_FAILURE(L"OpenSCManager failed!").
#define REPORT_FAILURE(description) ::platform::ReportFailure((description), __FILE__, __LINE__)
// The same after a line of its own: REPORT_FAILURE_DESCRIBED(L"LoadLibrary %s Failed!\r\n", path).
#define REPORT_FAILURE_DESCRIBED(...) ::platform::ReportFailureDescribed(__FILE__, __LINE__, __VA_ARGS__)
