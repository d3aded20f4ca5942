// The value types the scripts write, and the bytes each type stores.
#pragma once

#include <windows.h>

#include <optional>
#include <string>
#include <vector>

extern "C" {
#include <lua.h>
}

namespace script {

struct RegistryData {
    DWORD type = REG_NONE;
    std::vector<BYTE> bytes;
};

// Byte k from the characters 2k and 2k+1, hexadecimal in either case; an odd last digit is a
// byte of its own. Nothing when any character is not a hexadecimal digit.
std::optional<std::vector<BYTE>> ParseBinaryText(const std::wstring& text);

// The data for type name typeName ("REG_SZ", "REG_EXPAND_SZ", "REG_DWORD", "REG_BINARY",
// case-sensitive) from the Lua argument at index. Nothing for any other name or for binary
// text that does not parse. "REG_SZ" text has its %NAME% variables expanded.
std::optional<RegistryData> RegistryDataFromArg(lua_State* L, const std::wstring& typeName, int index);

}  // namespace script
