// Typed calls of DLL exports: DllManager (Load, Get, UnLoad; "DllManagerMetaTable") and the
// global table GLibTab, whose metatable ("GlobalLibTableMetaTable") loads DLLs on demand.
// A bound export takes at most kMaxExportArguments (native_call.h) arguments.
#pragma once

extern "C" {
#include <lua.h>
}

namespace script {

int luaopen_DllManager(lua_State* L);
// Creates the global GLibTab.
void CreateGLibTab(lua_State* L);

}  // namespace script
