// Encoding of the script's registry data into typed value bytes.
#include "script/registry_values.h"

#include "script/host_conventions.h"

namespace script {
namespace {

// The value 0 to 15 of one hexadecimal digit. The -1 for any other character is what makes
// ParseBinaryText give up.
int HexDigit(wchar_t c) {
    if (c >= L'0' && c <= L'9') return c - L'0';
    if (c >= L'a' && c <= L'f') return c - L'a' + 10;
    if (c >= L'A' && c <= L'F') return c - L'A' + 10;
    return -1;
}

// The text with its terminator, as REG_SZ and REG_EXPAND_SZ store it.
RegistryData TextData(DWORD type, const std::wstring& text) {
    RegistryData data;
    data.type = type;
    const BYTE* first = reinterpret_cast<const BYTE*>(text.c_str());
    // Adding 1 takes in the terminator that c_str() guarantees, and the size is in bytes: "ab"
    // gives 3 units, so 6 bytes.
    data.bytes.assign(first, first + (text.size() + 1) * sizeof(wchar_t));
    return data;
}

}  // namespace

std::optional<std::vector<BYTE>> ParseBinaryText(const std::wstring& text) {
    std::vector<BYTE> bytes;
    for (size_t i = 0; i < text.size(); i += 2) {
        int high = HexDigit(text[i]);
        // A missing second digit counts as 0 so that it passes the check below. "1F3" gives the
        // bytes 0x1F and 0x03, the last being the digit itself and not 0x30.
        int low = i + 1 < text.size() ? HexDigit(text[i + 1]) : 0;
        if (high < 0 || low < 0) return std::nullopt;
        bytes.push_back(static_cast<BYTE>(i + 1 < text.size() ? high * 16 + low : high));
    }
    return bytes;
}

std::optional<RegistryData> RegistryDataFromArg(lua_State* L, const std::wstring& typeName, int index) {
    if (typeName == L"REG_SZ") return TextData(REG_SZ, ExpandPath(ArgText(L, index)));
    // Stored with its %NAME% variables as written, since this type leaves expansion to whoever
    // reads the value.
    if (typeName == L"REG_EXPAND_SZ") return TextData(REG_EXPAND_SZ, ArgText(L, index));
    if (typeName == L"REG_DWORD") {
        // The cast works modulo 2^32, so -1 is stored as 0xFFFFFFFF.
        DWORD value = static_cast<DWORD>(ArgInteger(L, index));
        const BYTE* first = reinterpret_cast<const BYTE*>(&value);
        return RegistryData{REG_DWORD, std::vector<BYTE>(first, first + sizeof value)};
    }
    if (typeName == L"REG_BINARY") {
        std::optional<std::vector<BYTE>> bytes = ParseBinaryText(ArgText(L, index));
        // Empty text does parse: it gives a REG_BINARY value of zero bytes, not a refusal.
        if (!bytes) return std::nullopt;
        return RegistryData{REG_BINARY, std::move(*bytes)};
    }
    return std::nullopt;
}

}  // namespace script
