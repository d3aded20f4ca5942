// The windowed run both programs share: the skin package handed to the toolkit, per-monitor
// DPI awareness, GDI+, libcurl, the page and its message loop, and the exit deadline.
#pragma once

#include <windows.h>

#include <functional>
#include <memory>

namespace session {

class StagedPage;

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

// What a program adds to the shared run, each on the window's thread.
struct WindowedRunSteps {
    // The page, made once GDI+ runs (it draws with GDI+ from its construction on).
    std::function<std::unique_ptr<StagedPage>()> makePage;
    // Once the page is on the screen and libcurl is set up, before the message loop.
    std::function<void()> afterShown;
    // After the page is gone and the skin released, before libcurl's clean-up.
    std::function<void()> afterClosed;
    const char* what = "window";  // for the log, when the page cannot be created
};

// Shows the page until it closes. Returns its exit code (platform/exit_codes.h) after
// platform::FinalExitCode, or kExitNoWindow when the skin cannot give a window; the page
// stays with the caller through done (called before the page goes) for what else it holds.
int RunWindowed(HINSTANCE instance, const WindowedRunSteps& steps,
                const std::function<void(const StagedPage&)>& done = {});

}  // namespace session
