// Runs a program that is expected to show a message box, and answers the box with OK as a
// user would: the script engine's error box, or any box with a given caption.
#pragma once

#include <windows.h>

#include <string>

#include "process_runner.h"

namespace testsupport {

struct ErrorBoxRun {
    debugrun::ProcessResult process;
    std::wstring boxText;  // empty when no error box appeared
};

ErrorBoxRun RunAnsweringErrorBox(const std::wstring& commandLine, DWORD timeoutMs = 30000);
// Answers every box with this caption that a process started by this test shows, with the
// button of this command id.
ErrorBoxRun RunAnsweringBox(const std::wstring& commandLine, const std::wstring& caption, DWORD timeoutMs = 30000,
                            int button = IDOK);

// A file in the folder of the running test program.
std::wstring BesideTestProgram(const wchar_t* fileName);

}  // namespace testsupport
