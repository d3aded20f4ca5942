#include "platform/install_scope.h"

#include <windows.h>

#include "platform/unique_resource.h"

namespace platform {

InstallScope ScopeOfManifest(const std::string& manifest) {
    // A manifest without a requested level, or one that asks for more, is not a per-user one.
    const size_t element = manifest.find("requestedExecutionLevel");
    if (element == std::string::npos) return InstallScope::kMachine;
    const size_t end = manifest.find('>', element);
    const std::string attributes = manifest.substr(element, end == std::string::npos ? end : end - element);
    return attributes.find("level=\"asInvoker\"") != std::string::npos ? InstallScope::kUser : InstallScope::kMachine;
}

InstallScope ThisProgramsScope() {
    static const InstallScope scope = [] {
        // The manifest Windows applies to a program: resource 1 of type RT_MANIFEST.
        HRSRC found = FindResourceW(nullptr, MAKEINTRESOURCEW(1), MAKEINTRESOURCEW(24));
        if (!found) return InstallScope::kMachine;
        UniqueLoadedResource loaded(LoadResource(nullptr, found));
        const void* bytes = loaded ? LockResource(loaded.get()) : nullptr;
        if (!bytes) return InstallScope::kMachine;
        return ScopeOfManifest(std::string(static_cast<const char*>(bytes), SizeofResource(nullptr, found)));
    }();
    return scope;
}

}  // namespace platform
