// Answers message boxes from a second thread, as a user would, and records what they showed.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

namespace testbox {

struct BoxSeen {
    bool found = false;
    std::wstring text;
    std::wstring caption;
    std::vector<int> buttons;  // the standard command ids present in the box
};

// A message box of this process (tests running in parallel show boxes of their own).
inline HWND OwnBox() {
    for (HWND w = FindWindowExW(nullptr, nullptr, L"#32770", nullptr); w;
         w = FindWindowExW(nullptr, w, L"#32770", nullptr)) {
        DWORD owner = 0;
        GetWindowThreadProcessId(w, &owner);
        if (owner == GetCurrentProcessId() && IsWindowVisible(w)) return w;
    }
    return nullptr;
}

// Waits for a message box of this process, records what it shows and presses button.
inline BoxSeen AnswerNextBox(int button) {
    BoxSeen seen;
    HWND box = nullptr;
    for (int i = 0; i < 200 && !box; ++i) {
        box = OwnBox();
        if (!box) Sleep(50);
    }
    if (!box) return seen;
    seen.found = true;
    wchar_t buffer[512] = {};
    GetWindowTextW(box, buffer, 512);
    seen.caption = buffer;
    buffer[0] = L'\0';
    GetDlgItemTextW(box, 0xFFFF, buffer, 512);  // the box's text control
    seen.text = buffer;
    for (int id : {IDOK, IDCANCEL, IDABORT, IDRETRY, IDIGNORE, IDYES, IDNO})
        if (GetDlgItem(box, id) && IsWindowVisible(GetDlgItem(box, id))) seen.buttons.push_back(id);
    PostMessageW(box, WM_COMMAND, MAKEWPARAM(button, BN_CLICKED), 0);
    return seen;
}

}  // namespace testbox
