// ZUZeved.exe, the product's companion program: it has no user interface, only a hidden
// top-level window, so the installer can end it politely (SC_CLOSE / WM_CLOSE) before it
// replaces the product's files, or terminate it.
#include <windows.h>

namespace {

const wchar_t kClassName[] = L"ZUZevedCompanionWnd";

LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_DESTROY) {
        PostQuitMessage(0);
        return 0;
    }
    return DefWindowProcW(window, message, wParam, lParam);  // WM_CLOSE destroys the window
}

}  // namespace

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int) {
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof(wc);
    wc.lpfnWndProc = WindowProc;
    wc.hInstance = instance;
    wc.lpszClassName = kClassName;
    if (!RegisterClassExW(&wc)) return 1;
    // Never shown: a top-level window (not message-only) so window enumeration finds it.
    HWND window = CreateWindowExW(WS_EX_TOOLWINDOW, kClassName, L"ZUZeved", WS_OVERLAPPED, 0, 0, 0, 0, nullptr,
                                  nullptr, instance, nullptr);
    if (!window) return 1;
    MSG msg;
    while (GetMessageW(&msg, nullptr, 0, 0) > 0) DispatchMessageW(&msg);
    return 0;
}
