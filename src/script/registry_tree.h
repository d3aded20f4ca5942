// Registry helpers shared by the registry host functions: the access every key is opened
// with, and depth-first deletion of a key tree.
#pragma once

#include <windows.h>

namespace script {

// KEY_READ | KEY_SET_VALUE | KEY_CREATE_SUB_KEY, no view flag: a 32-bit installer reads back
// what it wrote through the same (32-bit) view.
constexpr REGSAM kRegistryAccess = 0x2001F;

// Deletes parent\name with all its subkeys; 0 or the Win32 error of the first failing step.
// An empty name (or one of backslashes only) is refused with ERROR_INVALID_PARAMETER: it
// would name the parent itself and empty it.
LONG DeleteKeyTree(HKEY parent, const wchar_t* name);

}  // namespace script
