// The windowed run: the skin package handed to the toolkit, the installer window and its
// message loop, with the statistics module and libcurl around them.
#pragma once

#include <windows.h>

namespace app {

// The style of the installer's and the uninstaller's skinned windows:
// WS_POPUP | WS_VISIBLE | WS_CLIPSIBLINGS | WS_CLIPCHILDREN | WS_CAPTION | WS_SYSMENU.
inline constexpr DWORD kSkinnedWindowStyle = 0x96C80000;
// From a window's close to the process's end (platform::ArmExitDeadline): the window's
// release, the statistics catch-up (itself bounded at 5 s) and the library's close, the
// late calls, and the shutdown of GDI+ and COM.
inline constexpr DWORD kExitDeadlineMs = 20000;

// The skin package from resource ZIP 249 of the program, handed to the toolkit. False
// (after the failure's debug lines) when there is no usable package.
bool HandSkinPackageToToolkit(HINSTANCE instance);

// Asks for per-monitor DPI awareness where Windows has it (Shcore), before any window.
void BecomePerMonitorDpiAware();

// Shows the installer window until it closes; appId is what the statistics start receives;
// a passive window installs without asking. Returns the exit code (platform/exit_codes.h):
// the window's own (kExitOk, kExitCancelledByUser, a passive run's refusal), or
// kExitNoWindow when the skin cannot give a window.
int RunWindowed(HINSTANCE instance, int appId, bool passive);

}  // namespace app
