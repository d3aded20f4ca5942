// Runs one Lua chunk, given on the command line, inside the installer's script engine; the
// payload tests start it when a script error must end a process of its own.
//   payload_lua_child "CHUNK"
// Exit code 0 when the chunk ran to its end, 1 when it raised an error outside any host
// callback (errors inside callbacks end the process through the engine's handler).
#include <windows.h>

#include <cstdio>

#include "platform/text.h"
#include "script/orv_script_engine.h"

extern "C" {
#include <lauxlib.h>
#include <lua.h>
}

int wmain(int argc, wchar_t** argv) {
    if (argc != 2) {
        fprintf(stderr, "usage: payload_lua_child CHUNK\n");
        return 2;
    }
    lua_State* L = script::ORVScriptEngine::Instance().GetLuaState();
    std::string chunk = platform::WideToUtf8(argv[1]);
    int status = luaL_loadstring(L, chunk.c_str());
    if (status == LUA_OK) status = lua_pcall(L, 0, 0, 0);
    if (status != LUA_OK) fprintf(stderr, "%s\n", lua_tostring(L, -1));
    return status == LUA_OK ? 0 : 1;
}
