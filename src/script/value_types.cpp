// AString, WString and RawBuffer. Not built yet: each module is an empty table with its
// registered metatable.
#include "script/value_types.h"

extern "C" {
#include <lauxlib.h>
}

namespace script {
namespace {

int OpenEmptyModule(lua_State* L, const char* metatable) {
    luaL_newmetatable(L, metatable);
    lua_pop(L, 1);
    lua_newtable(L);
    return 1;
}

}  // namespace

int luaopen_AString(lua_State* L) { return OpenEmptyModule(L, "AStringMetaTable"); }
int luaopen_WString(lua_State* L) { return OpenEmptyModule(L, "WStringMetaTable"); }
int luaopen_RawBuffer(lua_State* L) { return OpenEmptyModule(L, "RawBufferMetaTable"); }

}  // namespace script
