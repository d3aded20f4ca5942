// Blocks of host objects: lookup, allocation and the bounds check of every access.
#include "script/host_block.h"

extern "C" {
#include <lauxlib.h>
}

namespace script {
namespace {

constexpr size_t kLargestBlock = 0x7FFFFFFF;

}  // namespace

HostBlock BlockOf(lua_State* L, int index) {
    HostBlock block;
    switch (lua_type(L, index)) {
    case LUA_TUSERDATA:
        block.address = static_cast<unsigned char*>(lua_touserdata(L, index));
        block.size = lua_rawlen(L, index);
        block.sized = true;
        break;
    case LUA_TLIGHTUSERDATA:
        block.address = static_cast<unsigned char*>(lua_touserdata(L, index));
        // The size stays 0 and sized stays false, which tells PlaceInBlock that there are no
        // bounds to check.
        break;
    default:
        break;
    }
    return block;
}

unsigned char* NewBlock(lua_State* L, size_t count, size_t unitSize, const char* metatable) {
    // Dividing the limit keeps count * unitSize from overflowing before it is tested: with units
    // of 8 bytes, counts up to 268435455 pass. unitSize must not be 0.
    if (count > kLargestBlock / unitSize) luaL_error(L, "memory allocation error: block too big");
    auto* block = static_cast<unsigned char*>(lua_newuserdata(L, count * unitSize));
    luaL_setmetatable(L, metatable);
    // Lua's collector owns the block, so the address holds only while the userdata, now on top of
    // the stack, stays reachable.
    return block;
}

unsigned char* PlaceInBlock(lua_State* L, int index, long long offset, size_t width, const char* what) {
    HostBlock block = BlockOf(L, index);
    if (!block.address) luaL_error(L, "%s: the base is no host object or pointer", what);
    if (!block.sized) return block.address + offset;
    // Compared in 64 bits so that no offset and width can wrap around into the block.
    if (offset < 0 || offset + static_cast<long long>(width) > static_cast<long long>(block.size))
        luaL_error(L, "%s: offset %d and %d bytes lie outside the block of %d bytes", what,
                   static_cast<int>(offset), static_cast<int>(width), static_cast<int>(block.size));
    // An access may end exactly at the block's end: in 16 bytes, offset 12 with width 4 passes,
    // offset 13 raises the error.
    return block.address + offset;
}

}  // namespace script
