// Runs Lua chunks in the installer's script engine and collects debug lines, for the tests
// of host functions that need a peer or a second thread.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

extern "C" {
#include <lauxlib.h>
#include <lua.h>
}

#include <gtest/gtest.h>

#include "debug_lines.h"
#include "platform/text.h"
#include "script/orv_script_engine.h"

namespace testlua {

inline lua_State* State() { return script::ORVScriptEngine::Instance().GetLuaState(); }

// Runs chunk with the stack cleared first; on success its results are left on the stack.
// Returns "" or the error message.
inline std::string Run(const std::string& chunk) {
    lua_State* L = State();
    lua_settop(L, 0);
    if (luaL_dostring(L, chunk.c_str()) == LUA_OK) return std::string();
    std::string error = lua_tostring(L, -1);
    lua_settop(L, 0);
    return error.empty() ? "error" : error;
}

// Lua string literal for text (UTF-8), quoted.
inline std::string Quote(const std::wstring& text) {
    std::string out = "\"";
    for (char c : platform::WideToUtf8(text)) {
        if (c == '\\' || c == '"') out += '\\';
        out += c;
    }
    return out + "\"";
}

using DebugLines = testsupport::DebugLines;

// Runs chunk, which must return one boolean.
inline bool LuaBoolean(const std::string& chunk) {
    std::string error = Run(chunk);
    EXPECT_EQ(error, "") << chunk;
    lua_State* L = State();
    EXPECT_EQ(lua_gettop(L), 1) << chunk;
    EXPECT_EQ(lua_type(L, 1), LUA_TBOOLEAN) << chunk;
    return lua_toboolean(L, 1) != 0;
}

}  // namespace testlua
