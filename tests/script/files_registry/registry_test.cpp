// What Lua_RegAdd stores, read back raw: value types and bytes, the REG_BINARY text form, the
// default value, and DeleteKeyTree on its own.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine_script.h"
#include "platform/unique_resource.h"
#include "script/registry_tree.h"
#include "script/registry_values.h"

namespace {

using filetests::EngineScript;

// A key of this test process's own: ctest runs the fixture's tests in parallel processes,
// and each one deletes its key when it starts and ends.
const std::wstring& Key() {
    static const std::wstring key = L"Software\\InstallerTests\\h3_registry_raw-" + std::to_wstring(GetCurrentProcessId());
    return key;
}

// The key as a Lua string literal.
std::string KeyInLua() {
    std::string quoted = "'";
    for (wchar_t c : Key()) quoted += c == L'\\' ? std::string("\\\\") : std::string(1, static_cast<char>(c));
    return quoted + "'";
}

// On a failed read bytes stays empty, as it does for a stored value of no bytes; result tells the
// two apart.
struct RawValue {
    LONG result = ERROR_FILE_NOT_FOUND;
    DWORD type = REG_NONE;
    std::vector<BYTE> bytes;
};

RawValue ReadRaw(const wchar_t* name) {
    RawValue value;
    std::vector<BYTE> buffer(4096);
    DWORD size = static_cast<DWORD>(buffer.size());
    value.result = RegGetValueW(HKEY_CURRENT_USER, Key().c_str(), name, RRF_RT_ANY | RRF_NOEXPAND, &value.type, buffer.data(), &size);
    if (value.result == ERROR_SUCCESS) value.bytes.assign(buffer.begin(), buffer.begin() + size);
    return value;
}

// The bytes a REG_SZ value should hold, terminator included: L"default" has 7 units and gives (7 +
// 1) * 2 = 16 bytes.
std::vector<BYTE> TextBytes(const std::wstring& text) {
    const BYTE* first = reinterpret_cast<const BYTE*>(text.c_str());
    return std::vector<BYTE>(first, first + (text.size() + 1) * 2);
}

class RegistryRaw : public testing::Test {
protected:
    void SetUp() override { RegDeleteTreeW(HKEY_CURRENT_USER, Key().c_str()); }
    void TearDown() override { RegDeleteTreeW(HKEY_CURRENT_USER, Key().c_str()); }
    void Add(const char* name, const char* type, const char* data) {
        std::string call = "return Lua_RegAdd('HKCU', " + KeyInLua() + ", '" +
                           name + "', '" + type + "', " + data + ", true)";
        EXPECT_EQ(std::vector<std::string>{"true"}, engine_.Results(call)) << name;
    }
    EngineScript engine_;
};

struct BinaryCase {
    const char* data;
    std::vector<BYTE> bytes;
};

TEST_F(RegistryRaw, BinaryTextGivesOneBytePerDigitPair) {
    // Digits pair up from the left and a last single digit counts as a byte of its own: '0A0b1'
    // splits into 0A, 0b and 1. An empty text still creates the value, with type REG_BINARY and no
    // bytes.
    const BinaryCase cases[] = {
        {"'0A0b1'", {0x0A, 0x0B, 0x01}},
        {"'ff00Ee'", {0xFF, 0x00, 0xEE}},
        {"0", {0x00}},  // a number is formatted first
        {"''", {}},
        {"'7'", {0x07}},
    };
    int n = 0;
    for (const BinaryCase& c : cases) {
        // A name of its own for each case (b0, b1, ...) keeps a failed write from passing on the
        // bytes of the case before.
        std::string name = "b" + std::to_string(n++);
        Add(name.c_str(), "REG_BINARY", c.data);
        RawValue value = ReadRaw(std::wstring(name.begin(), name.end()).c_str());
        EXPECT_EQ(ERROR_SUCCESS, value.result) << c.data;
        EXPECT_EQ(static_cast<DWORD>(REG_BINARY), value.type) << c.data;
        EXPECT_EQ(c.bytes, value.bytes) << c.data;
    }
}

TEST_F(RegistryRaw, BinaryTextThatIsNotHexadecimalWritesNothing) {
    for (const char* data : {"'0G'", "'0x10'", "' 1'", "'-1'", "'zz'"}) {
        std::string call = "return Lua_RegAdd('HKCU', " + KeyInLua() + ", 'bad', 'REG_BINARY', " + std::string(data) + ", true)";
        EXPECT_EQ(std::vector<std::string>{"false"}, engine_.Results(call)) << data;
        EXPECT_EQ(ERROR_FILE_NOT_FOUND, ReadRaw(L"bad").result) << data;
    }
    EXPECT_FALSE(script::ParseBinaryText(L"0A0g"));
    EXPECT_EQ(std::vector<BYTE>({0xAB}), *script::ParseBinaryText(L"aB"));
}

TEST_F(RegistryRaw, TextAndNumberTypesAreStoredWithTheirBytes) {
    // The variable exists just while the values are stored. REG_SZ has to hold the replaced text
    // C:\v\a, REG_EXPAND_SZ the name of the variable itself.
    SetEnvironmentVariableW(L"H3_REG", L"C:\\v");
    Add("sz", "REG_SZ", "'%H3_REG%\\\\a'");
    Add("expand", "REG_EXPAND_SZ", "'%H3_REG%\\\\a'");
    Add("dword", "REG_DWORD", "-2");
    Add("", "REG_SZ", "'default'");
    std::wstring longText(400, L'x');
    Add("long", "REG_SZ", "string.rep('x', 400)");
    SetEnvironmentVariableW(L"H3_REG", nullptr);

    RawValue sz = ReadRaw(L"sz");
    EXPECT_EQ(static_cast<DWORD>(REG_SZ), sz.type);
    EXPECT_EQ(TextBytes(L"C:\\v\\a"), sz.bytes);
    RawValue expand = ReadRaw(L"expand");
    EXPECT_EQ(static_cast<DWORD>(REG_EXPAND_SZ), expand.type);
    EXPECT_EQ(TextBytes(L"%H3_REG%\\a"), expand.bytes);
    RawValue dword = ReadRaw(L"dword");
    EXPECT_EQ(static_cast<DWORD>(REG_DWORD), dword.type);
    // -2 wraps to 0xFFFFFFFE in 32 bits, stored with its lowest byte first.
    EXPECT_EQ(std::vector<BYTE>({0xFE, 0xFF, 0xFF, 0xFF}), dword.bytes);
    // The empty name given to Lua_RegAdd and the null name given here both mean the key's default
    // value.
    EXPECT_EQ(TextBytes(L"default"), ReadRaw(nullptr).bytes);
    EXPECT_EQ(TextBytes(longText), ReadRaw(L"long").bytes);  // longer than a path: kept whole
}

TEST_F(RegistryRaw, QueryReadsAStoredTextWithoutTerminatorAndRefusesOtherTypes) {
    HKEY key = nullptr;
    ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyExW(HKEY_CURRENT_USER, Key().c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr));
    platform::UniqueHKey owner(key);
    const wchar_t unterminated[] = {L'a', L'b', L'c'};
    RegSetValueExW(key, L"raw", 0, REG_SZ, reinterpret_cast<const BYTE*>(unterminated), sizeof unterminated);
    const wchar_t multi[] = L"a\0b\0";
    RegSetValueExW(key, L"multi", 0, REG_MULTI_SZ, reinterpret_cast<const BYTE*>(multi), sizeof multi);
    const BYTE odd[] = {'a', 0, 'b'};
    RegSetValueExW(key, L"odd", 0, REG_SZ, odd, sizeof odd);
    const BYTE shortDword[] = {1, 2};
    RegSetValueExW(key, L"short", 0, REG_DWORD, shortDword, sizeof shortDword);
    // An odd byte count keeps its last byte as a unit of its own; a short DWORD reads as its bytes.
    EXPECT_EQ(std::vector<std::string>({"abc", "nil", "ab", "513"}),
              engine_.Results("local k = " + KeyInLua() + "\n"
                              "return Lua_RegQuery('HKCU', k, 'raw'), Lua_RegQuery('HKCU', k, 'multi'),\n"
                              "       Lua_RegQuery('HKCU', k, 'odd'), Lua_RegQuery('HKCU', k, 'short')"));
}

TEST(DeleteKeyTree, DeletesEveryLevelRefusesTheParentItselfAndReportsAMissingKey) {
    const wchar_t* keys[] = {L"Software\\InstallerTests\\h3_tree\\a\\b\\c", L"Software\\InstallerTests\\h3_tree\\a\\d",
                             L"Software\\InstallerTests\\h3_tree\\e"};
    // RegSetKeyValueW creates the missing levels on the way. The 4 bytes are the unit x and its
    // terminator.
    for (const wchar_t* k : keys) RegSetKeyValueW(HKEY_CURRENT_USER, k, L"v", REG_SZ, L"x", 4);
    HKEY parent = nullptr;
    ASSERT_EQ(ERROR_SUCCESS, RegOpenKeyExW(HKEY_CURRENT_USER, L"Software\\InstallerTests", 0, script::kRegistryAccess, &parent));
    platform::UniqueHKey owner(parent);
    // A name of backslashes only, like the empty one, would name the parent itself.
    HKEY probe = nullptr;
    // The cast gives the null pointer the type of the other entries, which the braced list needs
    // to have one element type.
    for (const wchar_t* itself : {L"\\", L"\\\\", L"", static_cast<const wchar_t*>(nullptr)}) {
        EXPECT_EQ(ERROR_INVALID_PARAMETER, script::DeleteKeyTree(parent, itself)) << (itself ? itself : L"(null)");
        // The deepest key is opened after each refusal, since a deletion that works from the
        // bottom up would take it first.
        ASSERT_EQ(ERROR_SUCCESS, RegOpenKeyExW(parent, L"h3_tree\\a\\b\\c", 0, KEY_READ, &probe)) << "left alone";
        RegCloseKey(probe);
    }
    EXPECT_EQ(ERROR_SUCCESS, script::DeleteKeyTree(parent, L"h3_tree"));
    EXPECT_EQ(ERROR_FILE_NOT_FOUND, RegOpenKeyExW(parent, L"h3_tree", 0, KEY_READ, &probe));
    // The same call once more: a key that is already gone is reported, not counted as deleted.
    EXPECT_EQ(ERROR_FILE_NOT_FOUND, script::DeleteKeyTree(parent, L"h3_tree"));
}

}  // namespace
