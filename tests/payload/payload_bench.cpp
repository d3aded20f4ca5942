// The extraction benchmark's program: unpacks its embedded "_7Z" "APP.7Z", or an archive
// file, through Lua_UnCompress7z inside the script engine, as the install script does.
//   payload_bench resource TARGET        resource mode
//   payload_bench file ARCHIVE TARGET    file mode
//   payload_bench                        does nothing (the baseline for memory figures)
// Exit code 0 when the host function answered true.
#include <windows.h>

#include <cstdio>
#include <cwchar>

#include "platform/text.h"
#include "script/orv_script_engine.h"

extern "C" {
#include <lua.h>
}

int wmain(int argc, wchar_t** argv) {
    lua_State* L = script::ORVScriptEngine::Instance().GetLuaState();
    if (argc < 2) return 0;
    bool fromFile = wcscmp(argv[1], L"file") == 0;
    if (argc != (fromFile ? 4 : 3)) {
        fprintf(stderr, "usage: payload_bench resource TARGET | payload_bench file ARCHIVE TARGET\n");
        return 2;
    }
    lua_getglobal(L, "Lua_UnCompress7z");
    if (fromFile) {
        lua_pushstring(L, platform::WideToUtf8(argv[2]).c_str());
        lua_pushstring(L, platform::WideToUtf8(argv[3]).c_str());
        lua_pushboolean(L, 1);
    } else {
        lua_pushstring(L, "APP.7Z");
        lua_pushstring(L, platform::WideToUtf8(argv[2]).c_str());
    }
    lua_call(L, fromFile ? 3 : 2, 1);  // host functions raise no errors
    return lua_toboolean(L, -1) ? 0 : 1;
}
