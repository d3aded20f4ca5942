// Precompiled chunks from the build-time compiler: the 32-bit layout is byte-exact and
// carries the same program as the 64-bit one, which the target's Lua loads and runs.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>

#include "test_paths.h"

extern "C" {
#include <lauxlib.h>
#include <lua.h>
#include <lualib.h>
}

namespace {

// A file that cannot be opened reads as an empty string, so the tests have to rule that out or
// fail on it themselves.
std::string ReadFileBytes(const std::wstring& path) {
    std::ifstream f(path.c_str(), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(f), {});
}

std::wstring ChunkPath(const wchar_t* name) {
    return std::wstring(TEST_BINARY_DIR) + L"\\tests\\pipeline\\chunks\\" + name;
}

// Lua compares the whole header when it loads a chunk, so a difference in any of these 18 bytes
// makes a chunk unusable.
const unsigned char kWin32Header[] = {0x1b, 'L', 'u', 'a', 0x52, 0x00, 0x01, 0x04, 0x04,
                                      0x04, 0x08, 0x00, 0x19, 0x93, 0x0d, 0x0a, 0x1a, 0x0a};

TEST(LuaChunk, Win32LayoutHeaderIsByteExact) {
    std::string chunk = ReadFileBytes(ChunkPath(L"sample.win32.luac"));
    // Checked first so that the substring below really spans the full header.
    ASSERT_GE(chunk.size(), sizeof kWin32Header);
    EXPECT_EQ(chunk.substr(0, sizeof kWin32Header),
              std::string(reinterpret_cast<const char*>(kWin32Header), sizeof kWin32Header));
}

// Compares the chunk compiled directly for 64 bits with one that went through the 32-bit layout
// and back; anything lost on the way would show as a difference.
TEST(LuaChunk, Win32LayoutConvertsBackToTheSameWin64Chunk) {
    std::string direct = ReadFileBytes(ChunkPath(L"sample.win64.luac"));
    std::string viaWin32 = ReadFileBytes(ChunkPath(L"sample.win32-to-win64.luac"));
    std::string win32 = ReadFileBytes(ChunkPath(L"sample.win32.luac"));
    // Two missing files would both read as empty and compare equal, so emptiness is excluded
    // first.
    ASSERT_FALSE(direct.empty());
    EXPECT_EQ(direct, viaWin32);
    // Every string length is 4 bytes shorter in the 32-bit layout, so the file is smaller.
    EXPECT_LT(win32.size(), direct.size());
}

TEST(LuaChunk, TargetLuaRunsTheCompiledChunk) {
    std::string chunk = ReadFileBytes(ChunkPath(L"sample.win64.luac"));
    lua_State* L = luaL_newstate();
    luaL_openlibs(L);
    ASSERT_EQ(luaL_loadbufferx(L, chunk.data(), chunk.size(), "sample", "b"), LUA_OK)
        << lua_tostring(L, -1);
    ASSERT_EQ(lua_pcall(L, 0, 0, 0), LUA_OK) << lua_tostring(L, -1);
    // The snippet fails if the chunk did not set the global sample_result. Its seven results stay
    // on the stack, from greeting at -7 to the source name at -1.
    ASSERT_EQ(luaL_dostring(L,
        "local r = sample_result\n"
        "return r.greeting, r.longLength, r.counted, r.pi, r.flag, r.nothing,\n"
        "       debug.getinfo(1, 'S').source"), LUA_OK);
    EXPECT_STREQ(lua_tostring(L, -7), "你好, chunk");
    EXPECT_EQ(lua_tointeger(L, -6), 300);
    EXPECT_EQ(lua_tointeger(L, -5), 42);
    // 3.25 has an exact binary form, so comparing without a tolerance is sound.
    EXPECT_EQ(lua_tonumber(L, -4), 3.25);
    EXPECT_TRUE(lua_toboolean(L, -3));
    EXPECT_TRUE(lua_isnil(L, -2));
    lua_close(L);
}

TEST(LuaChunk, StrippedChunkCarriesNoSourceName) {
    std::string chunk = ReadFileBytes(ChunkPath(L"sample.win64.luac"));
    lua_State* L = luaL_newstate();
    ASSERT_EQ(luaL_loadbufferx(L, chunk.data(), chunk.size(), "sample", "b"), LUA_OK);
    lua_Debug ar{};
    // The '>' takes the function from the top of the stack, so the chunk is inspected without
    // being run and needs no libraries.
    ASSERT_TRUE(lua_getinfo(L, ">S", &ar));
    // Lua reports "=?" when a function has no source name; the name "sample" passed to the load
    // does not fill it in.
    EXPECT_STREQ(ar.source, "=?");
    lua_close(L);
}

TEST(LuaChunk, Win64LuaRefusesTheWin32Layout) {
    std::string chunk = ReadFileBytes(ChunkPath(L"sample.win32.luac"));
    lua_State* L = luaL_newstate();
    // A null mode accepts text and binary alike, so the refusal comes from the header check and
    // not from the mode.
    EXPECT_EQ(luaL_loadbufferx(L, chunk.data(), chunk.size(), "GLOBAL_VAR.LUAC", nullptr), LUA_ERRSYNTAX);
    EXPECT_STREQ(lua_tostring(L, -1), "GLOBAL_VAR.LUAC: incompatible precompiled chunk");
    lua_close(L);
}

}  // namespace
