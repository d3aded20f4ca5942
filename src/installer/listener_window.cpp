// The listener window handle and the install-finished message.
#include "installer/listener_window.h"

#include <cwchar>

namespace installer {
namespace {

HWND g_listener = nullptr;

}  // namespace

HWND ListenerWindowFromArgs(const session::CommandLineArgs& args) {
    std::wstring text;
    if (!args.Get(L"InstallListenWnd", text)) return nullptr;
    // Window handles are 32-bit values even in a 64-bit process; "0x1F" reads as 0.
    unsigned long value = wcstoul(text.c_str(), nullptr, 10);
    return reinterpret_cast<HWND>(static_cast<ULONG_PTR>(value));
}

void SetListenerWindow(HWND window) { g_listener = window; }

HWND ListenerWindow() { return g_listener; }

void NotifyInstallFinished() {
    // 0xFFFF is HWND_BROADCAST, never a real window: a private message must not go to every
    // top-level window of the desktop because a command line said so.
    if (g_listener == HWND_BROADCAST || !g_listener) return;
    // Sent and waited for, but never without limit: a listener that hangs must not keep
    // the installer (and the user) waiting for ever.
    DWORD_PTR ignored = 0;
    SendMessageTimeoutW(g_listener, kInstallFinishedMessage, 0, 0, SMTO_NORMAL | SMTO_ABORTIFHUNG,
                        kInstallFinishedTimeoutMs, &ignored);
}

}  // namespace installer
