// Runs one Lua test script inside the installer's script engine (standard libraries, value
// types, GLibTab and the host functions):
//   lua_test_runner SCRIPT.lua
// The script fails by raising an error (assert, error, checkerr); the runner prints the
// message with a traceback and exits with 1. A script that runs to its end passes.
// Besides checkerr, scripts get take_debug_lines(): the debug lines written since the last
// call, as a table of UTF-8 strings (each with its "ky " tag and line end as written).
#include <windows.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <mutex>
#include <string>
#include <vector>

#include "platform/debug_output.h"
#include "platform/text.h"
#include "script/orv_script_engine.h"

extern "C" {
#include <lauxlib.h>
#include <lua.h>
#include <lualib.h>
}

namespace {

// Helpers every test script may use.
const char kPrelude[] = R"lua(
-- checkerr(pattern, f, ...): f(...) must raise an error whose message contains pattern.
function checkerr(pattern, f, ...)
  local ok, err = pcall(f, ...)
  assert(not ok, "expected an error matching '" .. pattern .. "'")
  assert(string.find(tostring(err), pattern, 1, true),
         "error '" .. tostring(err) .. "' does not contain '" .. pattern .. "'")
end
)lua";

std::mutex g_linesLock;
std::vector<std::wstring> g_lines;

int TakeDebugLines(lua_State* L) {
    std::vector<std::wstring> lines;
    {
        std::lock_guard<std::mutex> guard(g_linesLock);
        lines.swap(g_lines);
    }
    lua_createtable(L, static_cast<int>(lines.size()), 0);
    for (size_t i = 0; i < lines.size(); ++i) {
        std::string utf8 = platform::WideToUtf8(lines[i]);
        lua_pushlstring(L, utf8.data(), utf8.size());
        lua_rawseti(L, -2, static_cast<int>(i + 1));
    }
    return 1;
}

int Traceback(lua_State* L) {
    luaL_traceback(L, L, lua_tostring(L, 1), 1);
    return 1;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    if (argc != 2) {
        fprintf(stderr, "usage: lua_test_runner SCRIPT.lua\n");
        return 2;
    }
    std::ifstream file(argv[1], std::ios::binary);
    std::string source(std::istreambuf_iterator<char>(file), {});
    if (!file.good() && !file.eof()) {
        fprintf(stderr, "cannot read %ls\n", argv[1]);
        return 2;
    }
    platform::SetDebugLineObserver([](const std::wstring& line) {
        std::lock_guard<std::mutex> guard(g_linesLock);
        g_lines.push_back(line);
    });
    lua_State* L = script::ORVScriptEngine::Instance().GetLuaState();
    luaL_dostring(L, kPrelude);
    lua_register(L, "take_debug_lines", TakeDebugLines);
    lua_pushcfunction(L, Traceback);
    char chunkName[MAX_PATH * 3];
    snprintf(chunkName, sizeof chunkName, "@%ls", argv[1]);
    int status = luaL_loadbufferx(L, source.data(), source.size(), chunkName, "t");
    if (status == LUA_OK) status = lua_pcall(L, 0, 0, 1);
    if (status != LUA_OK) fprintf(stderr, "FAILED: %s\n", lua_tostring(L, -1));
    else printf("passed: %ls\n", argv[1]);
    return status == LUA_OK ? 0 : 1;
}
