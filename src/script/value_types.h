// The script-visible values that own native memory: AString (ANSI text), WString (UTF-16
// text) and RawBuffer (raw bytes), each a module table with New and a metatable in the
// registry ("AStringMetaTable", "WStringMetaTable", "RawBufferMetaTable").
#pragma once

extern "C" {
#include <lua.h>
}

namespace script {

int luaopen_AString(lua_State* L);
int luaopen_WString(lua_State* L);
int luaopen_RawBuffer(lua_State* L);

}  // namespace script
