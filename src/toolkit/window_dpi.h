// The monitor's DPI as the toolkit uses it: read for a window's monitor, and snapped to the
// scales the skin is drawn at.
#pragma once

#include <windows.h>

namespace toolkit {

// The DPI of a monitor snapped down to one of 96, 120, 144, 168, 192 (at least 192 gives
// 192; below 96 stays as it is).
int SnapDpi(int dpi);

// The effective DPI of the monitor that holds the window (the primary one without a
// window), or the screen's where the system cannot tell it per monitor.
int MonitorDpi(HWND window);

}  // namespace toolkit
