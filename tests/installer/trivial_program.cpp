// The floor of the start-up benchmark: a win64 GUI program that only starts and exits.
#include <windows.h>

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) { return 0; }
