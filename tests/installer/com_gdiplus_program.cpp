// A second reference for the start-up benchmark: a win64 GUI program that starts and stops
// COM and GDI+ as the installer must, and does nothing else. The gap between it and the
// installer is the installer's own start-up work.
#include <windows.h>
#include <objbase.h>
#include <gdiplus.h>

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
    HRESULT com = CoInitialize(nullptr);
    Gdiplus::GdiplusStartupInput input;
    ULONG_PTR token = 0;
    if (Gdiplus::GdiplusStartup(&token, &input, nullptr) == Gdiplus::Ok) Gdiplus::GdiplusShutdown(token);
    if (SUCCEEDED(com)) CoUninitialize();
    return 0;
}
