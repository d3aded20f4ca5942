// Waiting for something another process or thread does: the condition is asked at once and
// then every intervalMs until it holds or timeoutMs have passed.
#pragma once

#include <windows.h>

namespace testsupport {

// True as soon as condition() is true; false when it still is not after timeoutMs.
template <typename Condition>
bool WaitUntil(Condition condition, DWORD timeoutMs = 10000, DWORD intervalMs = 20) {
    const ULONGLONG deadline = GetTickCount64() + timeoutMs;
    for (;;) {
        if (condition()) return true;
        if (GetTickCount64() >= deadline) return false;
        Sleep(intervalMs);
    }
}

}  // namespace testsupport
