// RawBuffer: a zero-filled block with twenty typed accessors at byte offsets. The accessors
// take their base, offset and value from the top of the stack, so any host object or
// pointer can be the base. Accesses into a host object's block are checked against its
// size; a light-userdata base carries no size and is taken on trust. Pointer fields are as
// wide as the target's pointers: 4 bytes on win32, 8 on win64.
#include <windows.h>

#include <cstdint>
#include <cstring>
#include <string>

extern "C" {
#include <lauxlib.h>
}

#include "platform/text.h"
#include "script/host_block.h"
#include "script/value_types.h"

namespace script {
namespace {

const char kRawBufferMeta[] = "RawBufferMetaTable";

// Stack indexes of the trailing arguments; raises a Lua error when there are too few.
int ArgumentsFrom(lua_State* L, int count, const char* method) {
    int top = lua_gettop(L);
    if (top < count) luaL_error(L, "%s needs %d arguments, got %d", method, count, top);
    return top - count + 1;
}

// The address of a getter's access: base second-to-last, offset last.
unsigned char* GetterPlace(lua_State* L, size_t width, const char* method) {
    int base = ArgumentsFrom(L, 2, method);
    return PlaceInBlock(L, base, lua_tointegerx(L, base + 1, nullptr), width, method);
}

// The address of a setter's access: base third-to-last, offset second-to-last.
unsigned char* SetterPlace(lua_State* L, size_t width, const char* method) {
    int base = ArgumentsFrom(L, 3, method);
    return PlaceInBlock(L, base, lua_tointegerx(L, base + 1, nullptr), width, method);
}

template <typename T>
T Load(const unsigned char* at) {
    T value;
    memcpy(&value, at, sizeof value);
    return value;
}

template <typename T>
void Store(unsigned char* at, T value) {
    memcpy(at, &value, sizeof value);
}

int GetInt32(lua_State* L) {
    lua_pushinteger(L, Load<int32_t>(GetterPlace(L, 4, "OffsetGetAsInt32")));
    return 1;
}
int GetUInt32(lua_State* L) {
    lua_pushunsigned(L, Load<uint32_t>(GetterPlace(L, 4, "OffsetGetAsUInt32")));
    return 1;
}
int GetInt16(lua_State* L) {
    lua_pushinteger(L, Load<int16_t>(GetterPlace(L, 2, "OffsetGetAsInt16")));
    return 1;
}
int GetUInt16(lua_State* L) {
    lua_pushinteger(L, Load<uint16_t>(GetterPlace(L, 2, "OffsetGetAsUInt16")));
    return 1;
}
int GetInt8(lua_State* L) {
    lua_pushinteger(L, Load<int8_t>(GetterPlace(L, 1, "OffsetGetAsInt8")));
    return 1;
}
int GetUInt8(lua_State* L) {
    lua_pushinteger(L, Load<uint8_t>(GetterPlace(L, 1, "OffsetGetAsUInt8")));
    return 1;
}
int GetBoolean(lua_State* L) {
    lua_pushboolean(L, Load<uint32_t>(GetterPlace(L, 4, "OffsetGetAsBoolean")) != 0);
    return 1;
}

// Units from the place up to their zero; inside a host object's block the text also ends
// where the block does, so text without its terminator is never read past the end.
template <typename Unit>
std::basic_string<Unit> TextAt(lua_State* L, const char* method) {
    const unsigned char* at = GetterPlace(L, sizeof(Unit), method);
    HostBlock block = BlockOf(L, lua_gettop(L) - 1);
    size_t limit = block.sized ? (block.address + block.size - at) / sizeof(Unit) : SIZE_MAX;
    std::basic_string<Unit> text;
    for (size_t i = 0; i < limit; ++i) {
        Unit unit = Load<Unit>(at + i * sizeof(Unit));
        if (unit == 0) break;
        text.push_back(unit);
    }
    return text;
}

int GetWString(lua_State* L) {
    std::string utf8 = platform::WideToUtf8(TextAt<wchar_t>(L, "OffsetGetAsWString"));
    lua_pushlstring(L, utf8.data(), utf8.size());
    return 1;
}
int GetAString(lua_State* L) {
    std::string utf8 = platform::WideToUtf8(platform::AnsiToWide(TextAt<char>(L, "OffsetGetAsAString")));
    lua_pushlstring(L, utf8.data(), utf8.size());
    return 1;
}

// No memory is read; inside a host object the address may point just past its end, like
// the end of a C array.
int GetPointer(lua_State* L) {
    lua_pushlightuserdata(L, GetterPlace(L, 0, "OffsetGetAsPointer"));
    return 1;
}

int SetInt32(lua_State* L) {
    Store<int32_t>(SetterPlace(L, 4, "OffsetSetAsInt32"), lua_tointegerx(L, -1, nullptr));
    return 0;
}
int SetUInt32(lua_State* L) {
    Store<uint32_t>(SetterPlace(L, 4, "OffsetSetAsUInt32"), lua_tounsignedx(L, -1, nullptr));
    return 0;
}
int SetInt16(lua_State* L) {
    Store<int16_t>(SetterPlace(L, 2, "OffsetSetAsInt16"), static_cast<int16_t>(lua_tointegerx(L, -1, nullptr)));
    return 0;
}
int SetUInt16(lua_State* L) {
    Store<uint16_t>(SetterPlace(L, 2, "OffsetSetAsUInt16"), static_cast<uint16_t>(lua_tounsignedx(L, -1, nullptr)));
    return 0;
}
int SetInt8(lua_State* L) {
    Store<int8_t>(SetterPlace(L, 1, "OffsetSetAsInt8"), static_cast<int8_t>(lua_tointegerx(L, -1, nullptr)));
    return 0;
}
int SetUInt8(lua_State* L) {
    Store<uint8_t>(SetterPlace(L, 1, "OffsetSetAsUInt8"), static_cast<uint8_t>(lua_tounsignedx(L, -1, nullptr)));
    return 0;
}
int SetBoolean(lua_State* L) {
    Store<uint32_t>(SetterPlace(L, 4, "OffsetSetAsBoolean"), lua_toboolean(L, -1) ? 1 : 0);
    return 0;
}
int SetPointer(lua_State* L) {
    Store<void*>(SetterPlace(L, sizeof(void*), "OffsetSetAsPointer"), BlockAddress(L, -1));
    return 0;
}

// Copies the value's whole block as raw bytes. Only host objects have a block to copy:
// any other value, a Lua string included, copies nothing.
int CopyBlock(lua_State* L, const char* method) {
    ArgumentsFrom(L, 3, method);
    HostBlock value = BlockOf(L, -1);
    size_t bytes = value.sized ? value.size : 0;
    unsigned char* at = SetterPlace(L, bytes, method);
    if (bytes) memmove(at, value.address, bytes);
    return 0;
}
int SetWString(lua_State* L) { return CopyBlock(L, "OffsetSetAsWString"); }
int SetAString(lua_State* L) { return CopyBlock(L, "OffsetSetAsAString"); }

const luaL_Reg kAccessors[] = {
    {"OffsetGetAsInt32", GetInt32},     {"OffsetGetAsUInt32", GetUInt32},   {"OffsetGetAsInt16", GetInt16},
    {"OffsetGetAsUInt16", GetUInt16},   {"OffsetGetAsInt8", GetInt8},       {"OffsetGetAsUInt8", GetUInt8},
    {"OffsetGetAsWString", GetWString}, {"OffsetGetAsAString", GetAString}, {"OffsetGetAsBoolean", GetBoolean},
    {"OffsetGetAsPointer", GetPointer}, {"OffsetSetAsInt32", SetInt32},     {"OffsetSetAsUInt32", SetUInt32},
    {"OffsetSetAsInt16", SetInt16},     {"OffsetSetAsUInt16", SetUInt16},   {"OffsetSetAsInt8", SetInt8},
    {"OffsetSetAsUInt8", SetUInt8},     {"OffsetSetAsWString", SetWString}, {"OffsetSetAsAString", SetAString},
    {"OffsetSetAsBoolean", SetBoolean}, {"OffsetSetAsPointer", SetPointer}, {nullptr, nullptr},
};

int New(lua_State* L) {
    lua_Unsigned size = lua_tounsignedx(L, 1, nullptr);
    if (size == 0) {
        lua_pushnil(L);
        return 1;
    }
    memset(NewBlock(L, size, 1, kRawBufferMeta), 0, size);
    return 1;
}

}  // namespace

int luaopen_RawBuffer(lua_State* L) {
    lua_newtable(L);
    lua_pushcfunction(L, New);
    lua_setfield(L, -2, "New");
    luaL_newmetatable(L, kRawBufferMeta);
    lua_pushvalue(L, -1);
    lua_setfield(L, -2, "__index");
    luaL_setfuncs(L, kAccessors, 0);
    lua_pop(L, 1);
    return 1;
}

}  // namespace script
