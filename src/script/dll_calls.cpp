// DllManager, GLibTab and CallExport: loading DLLs, binding exports by name into Lua
// closures, and marshalling each call's arguments and result.
#include "script/dll_calls.h"

#include <windows.h>

#include <cstdint>
#include <cstring>
#include <string>

extern "C" {
#include <lauxlib.h>
}

#include "platform/debug_output.h"
#include "platform/text.h"
#include "script/host_block.h"
#include "script/host_conventions.h"
#include "script/native_call.h"

namespace script {
namespace {

const char kDllManagerMeta[] = "DllManagerMetaTable";
const char kGLibTabMeta[] = "GlobalLibTableMetaTable";

// A string or number as text (numbers in their Lua form); null for anything else.
const char* TextOrNull(lua_State* L, int index) {
    int type = lua_type(L, index);
    return type == LUA_TSTRING || type == LUA_TNUMBER ? lua_tostring(L, index) : nullptr;
}

void PushDllManager(lua_State* L, HMODULE module) {
    auto* block = NewBlock(L, 1, sizeof module, kDllManagerMeta);
    memcpy(block, &module, sizeof module);
}

HMODULE ModuleOf(lua_State* L, int index) {
    HMODULE module = nullptr;
    if (void* block = luaL_testudata(L, index, kDllManagerMeta)) memcpy(&module, block, sizeof module);
    return module;
}

// The word an export receives for the argument at index. Tables, functions and threads
// have none and end the call with "unknow argument type".
NativeWord ArgumentWord(lua_State* L, int index) {
    switch (lua_type(L, index)) {
    case LUA_TNIL:
        return 0;
    case LUA_TBOOLEAN:
        return lua_toboolean(L, index) ? 1 : 0;
    case LUA_TNUMBER:
        // Sign-extended to the word, so a 64-bit export sees -1 as -1 in any width.
        return static_cast<NativeWord>(static_cast<intptr_t>(static_cast<int32_t>(lua_tointegerx(L, index, nullptr))));
    case LUA_TSTRING:
        return reinterpret_cast<NativeWord>(lua_tostring(L, index));
    case LUA_TUSERDATA:
    case LUA_TLIGHTUSERDATA:
        return reinterpret_cast<NativeWord>(lua_touserdata(L, index));
    default:
        lua_pushstring(L, "unknow argument type");
        lua_error(L);
        return 0;
    }
}

const wchar_t* WideOrEmpty(NativeWord value) { return value ? reinterpret_cast<const wchar_t*>(value) : L""; }

// "int", "uint" and "bool" read the low 32 bits of the result, the text and pointer types
// the whole word. The host never frees returned text.
const struct ResultType {
    const char* name;
    void (*push)(lua_State* L, NativeWord value);
} kResultTypes[] = {
    {"int", [](lua_State* L, NativeWord v) { lua_pushinteger(L, static_cast<int32_t>(v)); }},
    {"uint", [](lua_State* L, NativeWord v) { lua_pushunsigned(L, static_cast<uint32_t>(v)); }},
    {"bool", [](lua_State* L, NativeWord v) { lua_pushboolean(L, static_cast<uint32_t>(v) != 0); }},
    {"astr",
     [](lua_State* L, NativeWord v) { PushText(L, platform::AnsiToWide(reinterpret_cast<const char*>(v))); }},
    {"wstr", [](lua_State* L, NativeWord v) { PushText(L, WideOrEmpty(v)); }},
    {"ptr", [](lua_State* L, NativeWord v) { lua_pushlightuserdata(L, reinterpret_cast<void*>(v)); }},
};

// Names compare case-sensitively; no name or an unknown one ("void") gives nil.
void PushResult(lua_State* L, const char* type, NativeWord value) {
    for (const ResultType& t : kResultTypes) {
        if (type && lstrcmpA(type, t.name) == 0) return t.push(L, value);
    }
    lua_pushnil(L);
}

// Upvalues: 1 the result type, 2 the caller-cleans flag, 3 the export's address.
int CallExport(lua_State* L) {
    int addressIndex = lua_upvalueindex(3);
    void* address = lua_islightuserdata(L, addressIndex) ? lua_touserdata(L, addressIndex) : nullptr;
    if (!address) {
        lua_pushinteger(L, 0);
        return 1;
    }
    bool callerCleans = lua_toboolean(L, lua_upvalueindex(2)) != 0;
    int count = lua_gettop(L);
    if (count > kMaxExportArguments) {
        lua_pushfstring(L, "too many arguments for an export: %d, at most %d", count, kMaxExportArguments);
        return lua_error(L);
    }
    NativeWord words[kMaxExportArguments] = {};
    for (int i = count; i >= 1; --i) words[i - 1] = ArgumentWord(L, i);
    NativeResult result = CallNative(address, words, count, callerCleans);
    PushResult(L, TextOrNull(L, lua_upvalueindex(1)), result.value);
    lua_pushunsigned(L, result.lastError);
    return 2;
}

int Load(lua_State* L) {
    int last = lua_gettop(L);
    const char* name = last >= 1 ? TextOrNull(L, last) : nullptr;
    HMODULE module = LoadLibraryW(platform::Utf8ToWide(name).c_str());
    if (!module) {
        DWORD error = GetLastError();
        lua_pushnil(L);
        lua_pushunsigned(L, error);
        return 2;
    }
    PushDllManager(L, module);
    return 1;
}

// The two upvalues of the binding follow the argument count: object, name, type, flag; with
// more, the last two arguments are the type and the flag.
void PushBindingOptions(lua_State* L) {
    int top = lua_gettop(L);
    int typeIndex = top >= 5 ? top - 1 : 3;
    int flagIndex = top >= 5 ? top : 4;
    if (top >= typeIndex) lua_pushvalue(L, typeIndex);
    else lua_pushnil(L);
    if (top >= flagIndex) lua_pushvalue(L, flagIndex);
    else lua_pushnil(L);
}

int Get(lua_State* L) {
    if (!luaL_testudata(L, 1, kDllManagerMeta)) {
        platform::DebugLine(L"if (nullptr == phMod)");
        lua_pushnil(L);
        lua_pushstring(L, "hModule is nil");
        return 2;
    }
    const char* name = TextOrNull(L, 2);
    // A null name would be taken for ordinal 0; exports are found by name only.
    FARPROC found = name ? GetProcAddress(ModuleOf(L, 1), name) : nullptr;
    if (!found) {
        DWORD error = name ? GetLastError() : ERROR_PROC_NOT_FOUND;
        OutputDebugStringW(L"if (nullptr == pfn)");
        lua_pushnil(L);
        lua_pushunsigned(L, error);
        return 2;
    }
    PushBindingOptions(L);
    lua_pushlightuserdata(L, reinterpret_cast<void*>(found));
    lua_pushcclosure(L, CallExport, 3);
    lua_pushinteger(L, 0);
    return 2;
}

int UnLoad(lua_State* L) {
    int last = lua_gettop(L);
    if (last >= 1 && luaL_testudata(L, last, kDllManagerMeta)) FreeLibrary(ModuleOf(L, last));
    lua_pushnil(L);
    return 1;
}

// GLibTab's __index: loads the DLL named by the key and keeps it under the key's text.
int LoadOnIndex(lua_State* L) {
    luaL_checktype(L, 1, LUA_TTABLE);
    const char* name = TextOrNull(L, 2);
    if (!name) return 0;
    HMODULE module = LoadLibraryW(platform::Utf8ToWide(name).c_str());
    if (!module) return 0;
    lua_pushstring(L, name);
    PushDllManager(L, module);
    lua_pushvalue(L, -1);
    lua_insert(L, -3);
    lua_rawset(L, 1);
    return 1;
}

}  // namespace

int luaopen_DllManager(lua_State* L) {
    lua_newtable(L);
    lua_pushcfunction(L, Load);
    lua_setfield(L, -2, "Load");
    const luaL_Reg methods[] = {{"UnLoad", UnLoad}, {"Get", Get}, {nullptr, nullptr}};
    luaL_newmetatable(L, kDllManagerMeta);
    lua_pushvalue(L, -1);
    lua_setfield(L, -2, "__index");
    luaL_setfuncs(L, methods, 0);
    lua_pop(L, 1);
    return 1;
}

void CreateGLibTab(lua_State* L) {
    luaL_newmetatable(L, kGLibTabMeta);
    lua_pushcfunction(L, LoadOnIndex);
    lua_setfield(L, -2, "__index");
    lua_newtable(L);
    lua_insert(L, -2);
    lua_setmetatable(L, -2);
    lua_setglobal(L, "GLibTab");
}

}  // namespace script
