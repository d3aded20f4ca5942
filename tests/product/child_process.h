// Starting the product's programs from a test and watching their windows.
#pragma once

#include <windows.h>

#include <string>

#include "platform/unique_resource.h"

namespace producttest {

struct Child {
    platform::UniqueHandle process;
    DWORD pid = 0;
};

// Starts "<program>" <arguments>; an empty process handle when it did not start.
Child Start(const std::wstring& program, const std::wstring& arguments = L"");
// The exit code once the process has ended, or STILL_ACTIVE after the time-out.
DWORD WaitForExit(const Child& child, DWORD timeoutMs = 20000);
// Runs the program to its end and returns its exit code (STILL_ACTIVE on time-out).
DWORD Run(const std::wstring& program, const std::wstring& arguments);
// The first top-level window of the process with that class,
// waiting up to timeoutMs for it to appear.
HWND FindWindowOf(const Child& child, const wchar_t* className, DWORD timeoutMs = 20000);

std::wstring WindowText(HWND window);

}  // namespace producttest
