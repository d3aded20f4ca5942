// Resources of the installer's own module, and the byte exchange of stored "_7Z" archives.
#include "payload/own_resource.h"

#include <utility>

namespace payload {

bool LoadOwnResource(const wchar_t* type, const ResourceName& name, UniqueLoadedResource& loaded,
                     ResourceBytes& bytes) {
    const wchar_t* key = name.numeric ? MAKEINTRESOURCEW(name.id) : name.text.c_str();
    return platform::LoadModuleResource(nullptr, type, key, loaded, bytes) == platform::ResourceFailure::kNone;
}

void ExchangeHeadBytes(uint8_t* bytes, size_t size) {
    if (size >= 2) std::swap(bytes[0], bytes[1]);
}

}  // namespace payload
