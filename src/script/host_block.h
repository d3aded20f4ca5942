// The native memory block of a host object (a full userdata) as scripts hand it to accessors
// and exports, and the one place that allocates such blocks.
#pragma once

#include <cstddef>

extern "C" {
#include <lua.h>
}

namespace script {

// A full userdata gives its block and size; a light userdata only an address, whose extent
// nobody knows; any other value gives no address at all.
struct HostBlock {
    unsigned char* address = nullptr;
    size_t size = 0;
    bool sized = false;
};

HostBlock BlockOf(lua_State* L, int index);

// The address of the value at index as an export or a pointer field receives it.
inline void* BlockAddress(lua_State* L, int index) { return BlockOf(L, index).address; }

// Pushes a new full userdata of count units of unitSize bytes with the metatable registered
// under metatable; the block is not cleared. Blocks above 2 GiB - 1 raise "memory allocation
// error: block too big", the limit a 32-bit process meets anyway; without it the 64-bit build
// would commit gigabytes for a negative size turned unsigned.
unsigned char* NewBlock(lua_State* L, size_t count, size_t unitSize, const char* metatable);

// The address offset bytes into the block at index, for an access of width bytes. A block
// of a host object must hold the whole access, and some address must be there at all;
// otherwise raises a Lua error naming what. A light userdata is taken on trust.
unsigned char* PlaceInBlock(lua_State* L, int index, long long offset, size_t width, const char* what);

}  // namespace script
