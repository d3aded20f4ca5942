// The message loop of a toolkit window's thread, run until the window's close ends it.
#include "toolkit/message_loop.h"

#include <windows.h>

namespace toolkit {
namespace {

constexpr DWORD kQuietMs = 250;
constexpr DWORD kLateCallsMaxMs = 3000;

void Dispatch(MSG& message) {
    TranslateMessage(&message);
    DispatchMessageW(&message);
}

}  // namespace

void RunMessageLoop() {
    MSG message;
    while (GetMessageW(&message, nullptr, 0, 0) > 0) Dispatch(message);
}

void ServeLateCalls() {
    const DWORD start = GetTickCount();
    DWORD lastCall = start;
    // Unsigned differences stay right when the tick count wraps. Each message restarts the quiet
    // period, but not the overall limit.
    while (GetTickCount() - lastCall < kQuietMs && GetTickCount() - start < kLateCallsMaxMs) {
        MSG message;
        if (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
            if (message.message != WM_QUIT) Dispatch(message);
            lastCall = GetTickCount();
            continue;
        }
        MsgWaitForMultipleObjects(0, nullptr, FALSE, kQuietMs, QS_ALLINPUT);
    }
}

}  // namespace toolkit
