// AString and WString: zero-terminated text in a block the Lua state owns, one template for
// both unit types. Every read stops at the end of the block, whatever was written into it.
#include "script/value_types.h"

#include <windows.h>

#include <cstring>

extern "C" {
#include <lauxlib.h>
}

#include "platform/text.h"
#include "script/host_block.h"

namespace script {
namespace {

// Each name is both the registry key of the metatable and the type tag that the luaL_checkudata
// and luaL_testudata calls compare.
const char kAStringMeta[] = "AStringMetaTable";
const char kWStringMeta[] = "WStringMetaTable";

// The units of a host string object up to its first zero, never past its block.
template <typename Unit>
std::basic_string<Unit> TextOf(lua_State* L, int index) {
    // Nothing here checks the type, so callers must have established that the value is a block of
    // this Unit. The capacity comes from the size Lua keeps for the userdata, so a block without
    // any zero yields all its units.
    const auto* units = static_cast<const Unit*>(lua_touserdata(L, index));
    size_t capacity = lua_rawlen(L, index) / sizeof(Unit);
    size_t length = 0;
    while (length < capacity && units[length] != 0) ++length;
    return std::basic_string<Unit>(units, length);
}

// Plain Lua strings and numbers only; host string objects give empty text here. The type is tested
// first because lua_tostring returns null for other types. For a number it also converts the stack
// slot itself to a string.
std::wstring WideOfValue(lua_State* L, int index) {
    int type = lua_type(L, index);
    if (type != LUA_TSTRING && type != LUA_TNUMBER) return std::wstring();
    return platform::Utf8ToWide(lua_tostring(L, index));
}

// What differs between the two unit types, so that the functions below are written once. FromValue
// accepts host string objects as well as Lua values, while FromAssigned, used by NewIndex, accepts
// only Lua strings and numbers.
template <typename Unit>
struct TextKind;

template <>
struct TextKind<wchar_t> {
    static constexpr const char* kMeta = kWStringMeta;
    static constexpr const char* kName = "WString";
    static std::wstring FromValue(lua_State* L, int index) { return ToWideString(L, index); }
    static std::wstring FromAssigned(lua_State* L, int index) { return WideOfValue(L, index); }
    static std::wstring ToWide(const std::wstring& text) { return text; }
    static wchar_t Widen(wchar_t unit) { return unit; }
    // lstrcmpW compares by the rules of the user's locale, with case, rather than unit by unit.
    static bool Equal(const std::wstring& a, const std::wstring& b) { return lstrcmpW(a.c_str(), b.c_str()) == 0; }
};

template <>
struct TextKind<char> {
    static constexpr const char* kMeta = kAStringMeta;
    static constexpr const char* kName = "AString";
    static std::string FromValue(lua_State* L, int index) { return ToAnsiString(L, index); }
    static std::string FromAssigned(lua_State* L, int index) { return platform::WideToAnsi(WideOfValue(L, index)); }
    static std::wstring ToWide(const std::string& text) { return platform::AnsiToWide(text); }
    // A byte is widened with its sign and no code page: 0x80-0xFF give U+FF80-U+FFFF.
    static wchar_t Widen(char unit) { return static_cast<wchar_t>(static_cast<signed char>(unit)); }
    static bool Equal(const std::string& a, const std::string& b) { return lstrcmpA(a.c_str(), b.c_str()) == 0; }
};

// Pushes a new object of capacity units holding text and its terminator.
template <typename Unit>
void PushObject(lua_State* L, const std::basic_string<Unit>& text, size_t capacity) {
    // capacity must be at least text.size() + 1. The copy below leaves out the terminator, which
    // is a zero left by the clearing.
    auto* units = reinterpret_cast<Unit*>(NewBlock(L, capacity, sizeof(Unit), TextKind<Unit>::kMeta));
    // The whole block is cleared, so nothing of the allocator's leftovers is ever readable.
    memset(units, 0, capacity * sizeof(Unit));
    memcpy(units, text.c_str(), text.size() * sizeof(Unit));
}

// New(capacity, text). With no text, a capacity of 0 or less, or one that is not a number, gives
// nil. With text the capacity is only a wish: New(10, "abc") gets 10 units, New(2, "abc") gets 4.
template <typename Unit>
int New(lua_State* L) {
    int requested = lua_tointegerx(L, 1, nullptr);
    std::basic_string<Unit> text;
    if (lua_gettop(L) <= 1) {
        if (requested <= 0) {
            lua_pushnil(L);
            return 1;
        }
    } else {
        text = TextKind<Unit>::FromValue(L, 2);
    }
    size_t length = text.size();
    // Strictly greater, to leave room for the terminator: a request of 3 for "abc" is not roomy
    // and becomes 4 units.
    bool roomy = requested > 0 && static_cast<size_t>(requested) > length;
    PushObject<Unit>(L, text, roomy ? static_cast<size_t>(requested) : length + 1);
    return 1;
}

// Reads one unit as a UTF-8 string; positions count from 0. The bound is the capacity, not the
// text length, so units behind the terminator can be read too. Negative positions give nil, while
// those at or past the capacity raise a Lua error.
template <typename Unit>
int Index(lua_State* L) {
    auto* units = static_cast<const Unit*>(luaL_checkudata(L, 1, TextKind<Unit>::kMeta));
    int position = lua_tointegerx(L, 2, nullptr);
    if (position < 0) {
        lua_pushnil(L);
        return 1;
    }
    size_t capacity = lua_rawlen(L, 1) / sizeof(Unit);
    if (static_cast<size_t>(position) >= capacity)
        return luaL_error(L, "%s position %d is outside its capacity of %d", TextKind<Unit>::kName, position,
                          static_cast<int>(capacity));
    wchar_t unit = TextKind<Unit>::Widen(units[position]);
    // A zero unit is returned as an empty string, not as a string holding one zero character.
    std::string utf8 = unit ? platform::WideToUtf8(std::wstring(1, unit)) : std::string();
    lua_pushlstring(L, utf8.data(), utf8.size());
    return 1;
}

// Assignment changes one unit inside the current text and never lengthens it.
template <typename Unit>
int NewIndex(lua_State* L) {
    auto* units = static_cast<Unit*>(luaL_checkudata(L, 1, TextKind<Unit>::kMeta));
    int position = lua_tointegerx(L, 2, nullptr);
    std::basic_string<Unit> text = TextKind<Unit>::FromAssigned(L, 3);
    size_t length = TextOf<Unit>(L, 1).size();
    // In "abc" only positions 1 and 2 can be written; others are ignored without an error. Just
    // the first unit of the assigned text is used, and empty text changes nothing.
    if (position >= 1 && static_cast<size_t>(position) < length && !text.empty()) units[position] = text[0];
    return 0;
}

// Counts units before the first zero, not the capacity: New(16) has length 0. In a WString a
// surrogate pair counts as 2.
template <typename Unit>
int Len(lua_State* L) {
    luaL_checkudata(L, 1, TextKind<Unit>::kMeta);
    lua_pushinteger(L, static_cast<lua_Integer>(TextOf<Unit>(L, 1).size()));
    return 1;
}

template <typename Unit>
int ToString(lua_State* L) {
    luaL_checkudata(L, 1, TextKind<Unit>::kMeta);
    std::string utf8 = platform::WideToUtf8(TextKind<Unit>::ToWide(TextOf<Unit>(L, 1)));
    lua_pushlstring(L, utf8.data(), utf8.size());
    return 1;
}

// Lua calls this when either operand is such an object, so neither is required to be one: "a" ..
// object works. The result has this metatable's kind and an exactly fitting block; an operand
// without text adds nothing.
template <typename Unit>
int Concat(lua_State* L) {
    std::basic_string<Unit> text = TextKind<Unit>::FromValue(L, 1) + TextKind<Unit>::FromValue(L, 2);
    PushObject<Unit>(L, text, text.size() + 1);
    return 1;
}

// Both operands must be of this kind; a different one raises a Lua error instead of comparing
// unequal.
template <typename Unit>
int Eq(lua_State* L) {
    luaL_checkudata(L, 1, TextKind<Unit>::kMeta);
    luaL_checkudata(L, 2, TextKind<Unit>::kMeta);
    lua_pushboolean(L, TextKind<Unit>::Equal(TextOf<Unit>(L, 1), TextOf<Unit>(L, 2)));
    return 1;
}

template <typename Unit>
int Open(lua_State* L) {
    lua_newtable(L);
    lua_pushcfunction(L, New<Unit>);
    lua_setfield(L, -2, "New");
    const luaL_Reg metamethods[] = {
        {"__index", Index<Unit>},   {"__newindex", NewIndex<Unit>}, {"__len", Len<Unit>},
        {"__tostring", ToString<Unit>}, {"__concat", Concat<Unit>},   {"__eq", Eq<Unit>},
        {nullptr, nullptr},
    };
    luaL_newmetatable(L, TextKind<Unit>::kMeta);
    luaL_setfuncs(L, metamethods, 0);
    lua_pop(L, 1);
    return 1;
}

}  // namespace

// luaL_testudata answers null for a mismatch where luaL_checkudata would raise an error, so the
// kinds can be tried in turn and plain Lua values fall through to WideOfValue.
std::wstring ToWideString(lua_State* L, int index) {
    if (luaL_testudata(L, index, kAStringMeta)) return platform::AnsiToWide(TextOf<char>(L, index));
    if (luaL_testudata(L, index, kWStringMeta)) return TextOf<wchar_t>(L, index);
    return WideOfValue(L, index);
}

std::string ToAnsiString(lua_State* L, int index) {
    // The bytes are returned as they are, without a round trip through UTF-16.
    if (luaL_testudata(L, index, kAStringMeta)) return TextOf<char>(L, index);
    if (luaL_testudata(L, index, kWStringMeta)) return platform::WideToAnsi(TextOf<wchar_t>(L, index));
    return platform::WideToAnsi(WideOfValue(L, index));
}

int luaopen_AString(lua_State* L) { return Open<char>(L); }
int luaopen_WString(lua_State* L) { return Open<wchar_t>(L); }

}  // namespace script
