// Message boxes as a user meets them: found among the top-level "#32770" windows by caption,
// by the process that shows them and by anything else a test asks, then read and answered.
// Tests run in parallel and show boxes of their own, so every search names whose box it wants.
#pragma once

#include <windows.h>

#include <functional>
#include <string>

namespace testsupport {

struct BoxQuery {
    const wchar_t* caption = nullptr;          // the exact caption; null for any
    std::function<bool(DWORD pid)> shownBy;    // the process that shows it; empty for any
    std::function<bool(HWND box)> accepts;     // anything further (its text); empty for any
};

// The first visible box that matches, or null.
HWND FindMessageBox(const BoxQuery& query);
// The same, asked every 20 ms until one appears or timeoutMs have passed.
HWND WaitForMessageBox(const BoxQuery& query, DWORD timeoutMs);

// The box's message: its longest static text (the text control's id differs between systems).
std::wstring MessageBoxText(HWND box);
// Presses the button with this command id as a click would.
void PressBoxButton(HWND box, int id);

// shownBy filters: this process, or a process this process started.
bool IsThisProcess(DWORD pid);
bool IsChildOfThisProcess(DWORD pid);

}  // namespace testsupport
