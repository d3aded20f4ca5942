// Resources of a loaded module (the running program's own, usually): found, loaded and
// locked in one step, with the step that failed named for the caller's own report.
#pragma once

#include <windows.h>

#include <cstdint>

#include "platform/unique_resource.h"

namespace platform {

// A locked resource's bytes; they stay valid while its UniqueLoadedResource lives and are
// read-only (they lie in the module's image).
struct ResourceBytes {
    const std::uint8_t* data = nullptr;
    std::uint32_t size = 0;
};

// The step at which a resource could not be had.
enum class ResourceFailure { kNone, kNotFound, kNotLoaded, kNotLocked };

// Finds resource (type, name) in module (nullptr: the program's own), loads and locks it.
// On kNone, loaded holds it and bytes point into it; on any other answer both are empty.
ResourceFailure LoadModuleResource(HMODULE module, const wchar_t* type, const wchar_t* name,
                                   UniqueLoadedResource& loaded, ResourceBytes& bytes);

}  // namespace platform
