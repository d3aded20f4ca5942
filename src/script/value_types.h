// The script-visible values that own native memory: AString (ANSI text), WString (UTF-16
// text) and RawBuffer (raw bytes), each a module table with New and a metatable in the
// registry ("AStringMetaTable", "WStringMetaTable", "RawBufferMetaTable"). An export handed
// one of them receives the address of its block.
#pragma once

#include <string>

extern "C" {
#include <lua.h>
}

namespace script {

int luaopen_AString(lua_State* L);
int luaopen_WString(lua_State* L);
int luaopen_RawBuffer(lua_State* L);  // raw_buffer.cpp

// The text of a Lua value for a WString: strings and numbers decoded from UTF-8, an AString
// from the thread's ANSI code page, a WString as it is; anything else is empty.
std::wstring ToWideString(lua_State* L, int index);
// The same for an AString, in the thread's ANSI code page.
std::string ToAnsiString(lua_State* L, int index);

}  // namespace script
