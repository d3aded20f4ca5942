// A program that never ends on its own: it waits on an event nobody sets, from its main
// thread and from a second thread, so a test can see what a hung program's stacks show.
#include <windows.h>

namespace {

DWORD WINAPI WaitForever(LPVOID event) { return WaitForSingleObject(static_cast<HANDLE>(event), INFINITE); }

}  // namespace

int main() {
    HANDLE never = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    HANDLE second = CreateThread(nullptr, 0, &WaitForever, never, 0, nullptr);
    OutputDebugStringW(L"waiting");
    WaitForSingleObject(never, INFINITE);
    if (second) CloseHandle(second);
    return 0;
}
