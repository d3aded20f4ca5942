// Entry point of the uninstaller executable (session/program_start.cpp runs before it).
#include <windows.h>

#include "uninstaller/uninstaller.h"

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int) { return uninstall::RunUninstaller(instance); }
