// The skinned window's input method: off while no text box has the focus, and for a focused
// text box its composition and candidate windows placed at the caret, in the box's font.
#pragma once

#include <windows.h>

#include <imm.h>

namespace toolkit {

class ControlHost;

class WindowIme {
public:
    // Keeps the window's own input context and takes it away from the new window.
    void Attach(HWND window);
    // Gives the context back when the focused control is a text box and places its windows;
    // takes it away otherwise.
    void Follow(HWND window, ControlHost& host);

private:
    HIMC default_ = nullptr;  // the window's own: the system destroys it with the window
};

}  // namespace toolkit
