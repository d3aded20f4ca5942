// The conventions every host function shares: reading arguments, expanding paths, pushing results.
#include "script/host_conventions.h"

#include <windows.h>
#include <shlwapi.h>

extern "C" {
#include <lauxlib.h>
}

#include "platform/debug_output.h"
#include "platform/long_paths.h"
#include "platform/text.h"
#include "script/orv_script_engine.h"

namespace script {

std::wstring ArgText(lua_State* L, int index) {
    int type = lua_type(L, index);
    if (type != LUA_TSTRING && type != LUA_TNUMBER) return std::wstring();
    return platform::Utf8ToWide(lua_tolstring(L, index, nullptr));
}

int ArgInteger(lua_State* L, int index) { return lua_tointegerx(L, index, nullptr); }

bool ArgFlag(lua_State* L, int index) { return lua_toboolean(L, index) != 0; }

std::wstring ExpandEveryVariable(const std::wstring& text) {
    DWORD needed = ExpandEnvironmentStringsW(text.c_str(), nullptr, 0);
    if (needed == 0) return text;
    std::wstring whole(needed, L'\0');
    DWORD written = ExpandEnvironmentStringsW(text.c_str(), whole.data(), needed);
    if (written == 0 || written > needed) return text;
    whole.resize(wcslen(whole.c_str()));
    return whole;
}

std::wstring ExpandPath(const std::wstring& text) {
    if (text.size() < 3 || text[0] != L'%') return text;
    size_t close = text.find(L'%', 1);
    if (close == std::wstring::npos || close == 1) return text;
    return ExpandEveryVariable(text.substr(0, close + 1)) + text.substr(close + 1);
}

void PushText(lua_State* L, const std::wstring& text) {
    std::string utf8 = platform::WideToUtf8(text);
    lua_pushlstring(L, utf8.data(), utf8.size());
}

int PushBoolean(lua_State* L, bool value) {
    lua_pushboolean(L, value);
    return 1;
}

bool PathExists(const std::wstring& path) { return platform::PathExistsAnyLength(path); }

void ReportNotExists(const wchar_t* function, const std::wstring& path) {
    platform::DebugLine(L"Fun:%s, Description:%s it's not exists!\r\n", function, path.c_str());
}

// luaL_ref pops the value, so the stack is one shorter once the callback exists.
ScriptCallback::ScriptCallback(lua_State* L) : L_(L), ref_(luaL_ref(L, LUA_REGISTRYINDEX)) {}

// The Lua state must still be open here, so the callback may not outlive it.
ScriptCallback::~ScriptCallback() { luaL_unref(L_, LUA_REGISTRYINDEX, ref_); }

int ScriptCallback::Call(const wchar_t* path, const uint32_t* number) {
    int top = lua_gettop(L_);
    lua_rawgeti(L_, LUA_REGISTRYINDEX, ref_);
    if (path) PushText(L_, path);
    else lua_pushnil(L_);
    // Pushed as a lua_Number so that large codes stay positive: 4294967295 would become -1 in a
    // 32-bit integer.
    if (number) lua_pushnumber(L_, static_cast<lua_Number>(*number));
    int status = ORVScriptEngine::PCall(L_, number ? 2 : 1, 1);
    if (status != LUA_OK) {
        // Only errors that bypass the traceback handler (out of memory) come back here.
        std::wstring message = platform::Utf8ToWide(lua_tostring(L_, -1));
        platform::DebugLine(L"%s\r\n", message.c_str());
        lua_settop(L_, top);
        return 2;
    }
    // Read before lua_settop drops the result from the stack.
    int answer = lua_tointegerx(L_, -1, nullptr);
    lua_settop(L_, top);
    return answer;
}

int ScriptCallback::CallWithPathAndNumber(const wchar_t* path, uint32_t number) {
    return Call(path, &number);
}

void ScriptCallback::CallWithPath(const wchar_t* path) { Call(path, nullptr); }

}  // namespace script
