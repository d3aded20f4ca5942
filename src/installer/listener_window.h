// The listener window: a window of another program whose handle came on the command line
// ("InstallListenWnd", decimal) and that is told with message 3014 when the install ends.
#pragma once

#include <windows.h>

#include "session/command_line.h"

namespace installer {

constexpr UINT kInstallFinishedMessage = 3014;
// How long the installer waits for the listener to handle the message.
constexpr UINT kInstallFinishedTimeoutMs = 10000;

// The value of "InstallListenWnd" read as an unsigned decimal number; null when absent.
HWND ListenerWindowFromArgs(const session::CommandLineArgs& args);

// Set once by start-up, read-only afterwards (the window's completion reads it too).
void SetListenerWindow(HWND window);
HWND ListenerWindow();

// Sends the install-finished message (3014, 0, 0) and waits until the listener has handled
// it, kInstallFinishedTimeoutMs at most; with no listener nothing is delivered.
void NotifyInstallFinished();

}  // namespace installer
