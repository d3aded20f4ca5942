// Runs one Lua test script inside a Lua state of the target build:
//   lua_test_runner SCRIPT.lua
// The script fails by raising an error (assert, error, checkerr); the runner prints the
// message with a traceback and exits with 1. A script that runs to its end passes.
#include <windows.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>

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
    lua_State* L = luaL_newstate();
    luaL_openlibs(L);
    luaL_dostring(L, kPrelude);
    lua_pushcfunction(L, Traceback);
    char chunkName[MAX_PATH * 3];
    snprintf(chunkName, sizeof chunkName, "@%ls", argv[1]);
    int status = luaL_loadbufferx(L, source.data(), source.size(), chunkName, "t");
    if (status == LUA_OK) status = lua_pcall(L, 0, 0, 1);
    if (status != LUA_OK) fprintf(stderr, "FAILED: %s\n", lua_tostring(L, -1));
    else printf("passed: %ls\n", argv[1]);
    lua_close(L);
    return status == LUA_OK ? 0 : 1;
}
