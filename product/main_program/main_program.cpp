// DOVIzizodaRiva.exe, the product's main program: one window of class "ZUZevedWnd" that the
// installer finds to tell whether the product is running. Started with Windows ("/auto") it
// stays hidden; from the start menu ("/menu") or by hand it shows itself. WM_CLOSE ends it.
#include <windows.h>
#include <shellapi.h>

#include "platform/unique_resource.h"

namespace {

const wchar_t kClassName[] = L"ZUZevedWnd";
const wchar_t kTitle[] = L"岚樾C盘清理大师";

// "/auto" anywhere on the command line, in any case.
bool StartedWithWindows() {
    int count = 0;
    platform::UniqueLocal owner;
    wchar_t** args = CommandLineToArgvW(GetCommandLineW(), &count);
    owner.reset(args);
    for (int i = 1; args && i < count; ++i)
        if (lstrcmpiW(args[i], L"/auto") == 0) return true;
    return false;
}

void Paint(HWND window) {
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(window, &ps);
    RECT area;
    GetClientRect(window, &area);
    DrawTextW(dc, kTitle, -1, &area, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
    EndPaint(window, &ps);
}

LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_PAINT:
        Paint(window);
        return 0;
    case WM_DESTROY:
        PostQuitMessage(0);
        return 0;
    default:
        return DefWindowProcW(window, message, wParam, lParam);  // WM_CLOSE destroys the window
    }
}

}  // namespace

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int showCommand) {
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof(wc);
    wc.lpfnWndProc = WindowProc;
    wc.hInstance = instance;
    wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
    wc.lpszClassName = kClassName;
    if (!RegisterClassExW(&wc)) return 1;
    HWND window = CreateWindowExW(0, kClassName, kTitle, WS_OVERLAPPEDWINDOW, CW_USEDEFAULT, CW_USEDEFAULT, 480, 320,
                                  nullptr, nullptr, instance, nullptr);
    if (!window) return 1;
    ShowWindow(window, StartedWithWindows() ? SW_HIDE : showCommand);
    MSG msg;
    while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
    return 0;
}
