/*
 * Injects keystrokes into the system's input stream with SendInput, which names no target: they
 * reach whichever window has the keyboard focus, so a test must focus its own window first.
 */
#include "keyboard_input.h"

namespace testsupport {

void SendKey(WORD virtualKey, bool up) {
    INPUT in{};
    in.type = INPUT_KEYBOARD;
    in.ki.wVk = virtualKey;
    in.ki.dwFlags = up ? KEYEVENTF_KEYUP : 0;
    SendInput(1, &in, sizeof in);
}

void SendText(const std::wstring& text) {
    for (wchar_t c : text) {
        INPUT in[2] = {};
        in[0].type = in[1].type = INPUT_KEYBOARD;
        // A character beyond U+FFFF is two wchar_t, so it goes out as two press and release pairs,
        // one for each surrogate.
        in[0].ki.wScan = in[1].ki.wScan = c;
        in[0].ki.dwFlags = KEYEVENTF_UNICODE;
        in[1].ki.dwFlags = KEYEVENTF_UNICODE | KEYEVENTF_KEYUP;
        SendInput(2, in, sizeof in[0]);
    }
}

}  // namespace testsupport
