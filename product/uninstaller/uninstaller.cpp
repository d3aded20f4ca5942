// Uninstall.exe, a stand-in for the product's own uninstaller, which is not part of this
// sample: it says so and ends. The start-menu link "卸载..." points here.
#include <windows.h>

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
    MessageBoxW(nullptr, L"这是示例产品：产品自己的卸载程序不包含在本示例中。", L"岚樾C盘清理大师",
                MB_OK | MB_ICONINFORMATION);
    return 0;
}
