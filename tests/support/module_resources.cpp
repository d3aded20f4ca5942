/*
 * Maps a module file as data, so that none of its code runs, then finds one resource in it and
 * copies the bytes out. Each step that fails gives nullopt.
 */
#include "module_resources.h"

#include "platform/unique_resource.h"

namespace testsupport {

std::optional<std::string> ReadModuleResource(const std::wstring& path, const wchar_t* type,
                                              const wchar_t* name) {
    platform::UniqueModule module(LoadLibraryExW(
        path.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE));
    if (!module) return std::nullopt;
    HRSRC found = FindResourceW(module.get(), name, type);
    if (!found) return std::nullopt;
    HGLOBAL loaded = LoadResource(module.get(), found);
    const char* bytes = loaded ? static_cast<const char*>(LockResource(loaded)) : nullptr;
    if (!bytes) return std::nullopt;
    // Copied because LockResource points into the mapped module, which must stay loaded until the
    // copy is done. The explicit size keeps zero bytes.
    return std::string(bytes, SizeofResource(module.get(), found));
}

}  // namespace testsupport
