// A stand-in for one of the product's tool programs: it only waits until it is ended
// (or gives up after two minutes, so a failed test leaves nothing running for long).
// A GUI program, so starting it needs no console host.
#include <windows.h>

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
    Sleep(120000);
    return 0;
}
