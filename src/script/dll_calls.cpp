// DllManager and GLibTab. Not built yet: DllManager is an empty module with its registered
// metatable, GLibTab an empty table with "GlobalLibTableMetaTable".
#include "script/dll_calls.h"

extern "C" {
#include <lauxlib.h>
}

namespace script {

int luaopen_DllManager(lua_State* L) {
    luaL_newmetatable(L, "DllManagerMetaTable");
    lua_pop(L, 1);
    lua_newtable(L);
    return 1;
}

void CreateGLibTab(lua_State* L) {
    lua_newtable(L);
    luaL_newmetatable(L, "GlobalLibTableMetaTable");
    lua_setmetatable(L, -2);
    lua_setglobal(L, "GLibTab");
}

}  // namespace script
