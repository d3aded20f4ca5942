// The skinned window's tooltip: one comctl32 tool over the whole client area, its text
// switched to the control under the pointer, in the skin's colours.
#pragma once

#include <windows.h>

#include <cstdint>

namespace toolkit {

class Control;
class ControlHost;

class WindowToolTip {
public:
    // Makes the tooltip for window's client area; the colours are the skin's ARGB values.
    void Create(HWND window, std::uint32_t backgroundArgb, std::uint32_t textArgb);
    // Shows the tooltip of the control at pt (client pixels) once the pointer has moved onto
    // another control; nothing before Create.
    void Follow(HWND window, ControlHost* host, POINT pt);

private:
    HWND tip_ = nullptr;  // destroyed with the window that owns it
    Control* shownFor_ = nullptr;
};

}  // namespace toolkit
