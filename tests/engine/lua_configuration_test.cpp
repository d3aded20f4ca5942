// The Lua library is configured for 32-bit integers with one rounding rule on both targets:
// nearest integer, ties to even; -2147483648 for anything outside the signed 32-bit range;
// the unsigned conversion keeps the low 32 bits of the nearest 64-bit integer.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>

extern "C" {
#include <lauxlib.h>
#include <lua.h>
#include <lualib.h>
}

namespace {

// A Lua built with another integer width stops the build here, before the table below could give
// misleading failures.
static_assert(sizeof(lua_Integer) == 4, "the script integer type is 32-bit on every target");
static_assert(sizeof(lua_Number) == 8, "script numbers are doubles");

// Googletest builds a new fixture object for each test, so no test sees globals or stack entries
// left by another.
class LuaState : public ::testing::Test {
protected:
    void SetUp() override { L = luaL_newstate(); luaL_openlibs(L); }
    void TearDown() override { lua_close(L); }
    lua_State* L = nullptr;
};

struct Conversion {
    double number;
    int32_t integer;
    uint32_t unsignedValue;
};

const double kNaN = std::numeric_limits<double>::quiet_NaN();
const double kInf = std::numeric_limits<double>::infinity();

// The last column is the low half of the nearest 64-bit integer. For -2147483649 that integer is
// 0xFFFFFFFF7FFFFFFF, whose low half 0x7FFFFFFF is 2147483647, while the signed column gives
// INT32_MIN because the number is out of range. Numbers beyond 64 bits become 0x8000000000000000,
// whose low half is 0. The .5 rows tell ties to even from rounding up: 2.5 gives 2, not 3.
const Conversion kConversions[] = {
    {0.5, 0, 0},
    {1.5, 2, 2},
    {2.5, 2, 2},
    {3.5, 4, 4},
    {-0.5, 0, 0},
    {-1.5, -2, 4294967294u},
    {-2.5, -2, 4294967294u},
    {-1, -1, 4294967295u},
    {2147483647.0, 2147483647, 2147483647u},
    {2147483648.0, INT32_MIN, 2147483648u},            // 2^31
    {-2147483648.0, INT32_MIN, 2147483648u},           // -2^31 fits
    {-2147483649.0, INT32_MIN, 2147483647u},           // -2^31-1
    {4294967295.0, INT32_MIN, 4294967295u},
    {4294967296.0, INT32_MIN, 0u},                     // 2^32 wraps
    {4294967297.0, INT32_MIN, 1u},
    {1e300, INT32_MIN, 0u},                            // beyond 64 bits: integer indefinite
    {-1e300, INT32_MIN, 0u},
    {kNaN, INT32_MIN, 0u},
    {kInf, INT32_MIN, 0u},
};

TEST_F(LuaState, NumberToIntegerConversionsMatchOnEveryTarget) {
    for (const Conversion& c : kConversions) {
        lua_pushnumber(L, c.number);
        EXPECT_EQ(lua_tointeger(L, -1), c.integer) << "lua_tointeger(" << c.number << ")";
        EXPECT_EQ(lua_tounsigned(L, -1), c.unsignedValue) << "lua_tounsigned(" << c.number << ")";
        lua_pop(L, 1);
    }
}

TEST_F(LuaState, NumericStringsConvertLikeNumbers) {
    lua_pushstring(L, "2.5");
    int isNumber = 0;
    // The conversion works on a copy, so the string stays on the stack. "2.5" is parsed to a
    // double first and then rounded by the same tie rule, giving 2.
    EXPECT_EQ(lua_tointegerx(L, -1, &isNumber), 2);
    EXPECT_TRUE(isNumber);
    lua_pushstring(L, "1e300");
    EXPECT_EQ(lua_tointeger(L, -1), INT32_MIN);
    lua_pushstring(L, "abc");
    // A failed conversion also returns 0, so only the flag tells "abc" from a real zero.
    EXPECT_EQ(lua_tointegerx(L, -1, &isNumber), 0);
    EXPECT_FALSE(isNumber);
    // The three strings pushed above are still there, as conversions do not pop.
    lua_pop(L, 3);
}

TEST_F(LuaState, AllTenStandardLibrariesAreOpen) {
    for (const char* name : {"_G", "package", "coroutine", "table", "io", "os", "string", "bit32", "math", "debug"}) {
        lua_getglobal(L, name);
        // A library that was not opened leaves its global nil, which fails this check.
        EXPECT_EQ(lua_type(L, -1), LUA_TTABLE) << name;
        lua_pop(L, 1);
    }
}

}  // namespace
