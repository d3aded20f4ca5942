// How long Lua_Exec waits for a program it was asked to wait for.
#pragma once

#include <windows.h>

namespace script {

// A program that has not ended by then (a hung netsh or service installer) is left running
// and the call answers false, so that it cannot hold a silent install forever. The
// programs the install waits for end within seconds.
constexpr DWORD kExecWaitMs = 30000;

}  // namespace script
