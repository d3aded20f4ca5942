// Entry point of the installer executable (session/program_start.cpp runs before it).
#include <windows.h>

#include "installer/startup.h"

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int) { return installer::RunInstaller(instance); }
