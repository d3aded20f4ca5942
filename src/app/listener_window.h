// The listener window: a window of another program whose handle came on the command line
// ("InstallListenWnd", decimal) and that is told with message 3014 when the install ends.
#pragma once

#include <windows.h>

#include "app/command_line.h"

namespace app {

constexpr UINT kInstallFinishedMessage = 3014;

// The value of "InstallListenWnd" read as an unsigned decimal number; null when absent.
HWND ListenerWindowFromArgs(const CommandLineArgs& args);

// Set once by start-up, read-only afterwards (the window's completion reads it too).
void SetListenerWindow(HWND window);
HWND ListenerWindow();

// Sends the install-finished message (3014, 0, 0); with no listener nothing is delivered.
void NotifyInstallFinished();

}  // namespace app
