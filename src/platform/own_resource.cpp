// Resources of a loaded module, found, loaded and locked in one step.
#include "platform/own_resource.h"

namespace platform {

ResourceFailure LoadModuleResource(HMODULE module, const wchar_t* type, const wchar_t* name,
                                   UniqueLoadedResource& loaded, ResourceBytes& bytes) {
    loaded.reset();
    bytes = ResourceBytes{};
    HRSRC found = FindResourceW(module, name, type);
    if (!found) return ResourceFailure::kNotFound;
    loaded.reset(LoadResource(module, found));
    if (!loaded) return ResourceFailure::kNotLoaded;
    const void* data = LockResource(loaded.get());
    if (!data) {
        loaded.reset();
        return ResourceFailure::kNotLocked;
    }
    bytes.data = static_cast<const std::uint8_t*>(data);
    bytes.size = SizeofResource(module, found);
    return ResourceFailure::kNone;
}

}  // namespace platform
