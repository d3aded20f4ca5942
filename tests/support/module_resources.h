// Reads the resources of an executable file without running it.
#pragma once

#include <windows.h>

#include <optional>
#include <string>

namespace testsupport {

// The bytes of resource (type, name) of the module file at path, or nothing.
std::optional<std::string> ReadModuleResource(const std::wstring& path, const wchar_t* type,
                                              const wchar_t* name);

}  // namespace testsupport
