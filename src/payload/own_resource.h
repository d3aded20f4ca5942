// Resources of the installer's own module, and the byte exchange of stored "_7Z" archives.
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>

#include "platform/own_resource.h"

namespace payload {

// A resource name given either as text or as a 16-bit identifier.
struct ResourceName {
    bool numeric = false;
    WORD id = 0;
    std::wstring text;
};

using platform::ResourceBytes;
using platform::UniqueLoadedResource;

// Finds, loads and locks resource (type, name) of the running executable.
bool LoadOwnResource(const wchar_t* type, const ResourceName& name, UniqueLoadedResource& loaded,
                     ResourceBytes& bytes);

// The "_7Z" resource holds an archive with bytes 0 and 1 exchanged; this exchanges them
// back in a buffer of the caller's (short buffers are left alone).
void ExchangeHeadBytes(uint8_t* bytes, size_t size);

}  // namespace payload
