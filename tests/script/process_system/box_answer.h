// Answers message boxes from a second thread, as a user would, and records what they showed.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

#include "message_box.h"

namespace testbox {

struct BoxSeen {
    bool found = false;
    std::wstring text;
    std::wstring caption;
    std::vector<int> buttons;  // the standard command ids present in the box
};

// Waits for a message box of this process, records what it shows and presses button.
inline BoxSeen AnswerNextBox(int button) {
    BoxSeen seen;
    // Tests running in parallel show boxes of their own.
    HWND box = testsupport::WaitForMessageBox({nullptr, testsupport::IsThisProcess, {}}, 10000);
    if (!box) return seen;
    seen.found = true;
    wchar_t buffer[512] = {};
    GetWindowTextW(box, buffer, 512);
    seen.caption = buffer;
    seen.text = testsupport::MessageBoxText(box);
    for (int id : {IDOK, IDCANCEL, IDABORT, IDRETRY, IDIGNORE, IDYES, IDNO})
        if (GetDlgItem(box, id) && IsWindowVisible(GetDlgItem(box, id))) seen.buttons.push_back(id);
    testsupport::PressBoxButton(box, button);
    return seen;
}

}  // namespace testbox
