// The folder this DLL was loaded from.
#pragma once

#include <string>

namespace rnstat {

// Full path of the folder that holds this module, without a trailing backslash.
std::wstring ModuleFolder();

}  // namespace rnstat
