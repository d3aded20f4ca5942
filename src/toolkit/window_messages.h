// The messages the skinned window posts to itself, and what its message handlers of every
// kind share (inside the toolkit only).
#pragma once

#include <windows.h>

namespace toolkit {

// One frame for any number of changes, drawn when the queue is next empty of input.
inline UINT RenderMessage() {
    static const UINT message = RegisterWindowMessageW(L"Toolkit.RenderFrame");
    return message;
}

// The tooltip and the shadow, made once the first frame is on the screen.
inline UINT AfterFirstFrameMessage() {
    static const UINT message = RegisterWindowMessageW(L"Toolkit.AfterFirstFrame");
    return message;
}

// A pointer message's position, in client pixels (screen pixels for WM_NCHITTEST).
inline POINT PointOf(LPARAM lParam) {
    return POINT{static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))};
}

}  // namespace toolkit
