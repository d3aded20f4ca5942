// What every host function shares: argument readers, %NAME% path expansion, result pushing,
// the not-exists message and the bridge for script callbacks. Host functions never raise Lua
// errors; a wrong argument type reads as "", 0 or false.
#pragma once

#include <cstdint>
#include <string>

extern "C" {
#include <lua.h>
}

namespace script {

// A string (UTF-8, up to its first zero byte) or a number (in its Lua string form, which
// replaces the argument); anything else, absent arguments included, is "".
std::wstring ArgText(lua_State* L, int index);
// lua_tointegerx: a number or numeric string (rounded to nearest, ties to even); else 0.
int ArgInteger(lua_State* L, int index);
// Lua truth: only nil, false and absent arguments are false.
bool ArgFlag(lua_State* L, int index);

// A path argument's leading %NAME% (as in "%DESKTOP%\\x.lnk") expanded; the rest is taken
// as written. Paths reach host functions already built from folders and names that may hold
// a '%' of their own (a file named "%X%" with X set to "..\\victim" by whoever starts the
// program): those are never expanded a second time. Undefined names stay as written.
std::wstring ExpandPath(const std::wstring& text);
// Every %NAME% in text expanded, once, however long the result; undefined names stay as
// written. For Lua_ExpandEnv, where the script asks for it.
std::wstring ExpandEveryVariable(const std::wstring& text);

// Pushes UTF-16 text as a UTF-8 Lua string.
void PushText(lua_State* L, const std::wstring& text);
// Pushes a Lua boolean; returns 1, the result count, so a host function can end with it.
int PushBoolean(lua_State* L, bool value);

// The existence check before acting on a path: PathFileExistsW, files and folders alike.
bool PathExists(const std::wstring& path);

// "Fun:<function>, Description:<path> it's not exists!\r\n"
void ReportNotExists(const wchar_t* function, const std::wstring& path);

// A script function held in the Lua registry for the length of one host-function call.
// The constructor takes the value at the top of the stack (so a callback must be the last
// argument); the destructor releases it on every path.
class ScriptCallback {
public:
    explicit ScriptCallback(lua_State* L);
    ~ScriptCallback();
    ScriptCallback(const ScriptCallback&) = delete;
    ScriptCallback& operator=(const ScriptCallback&) = delete;

    // (path, number) -> the integer the function returns (0 when it is not a number);
    // 2 when the call failed without reaching the traceback handler.
    int CallWithPathAndNumber(const wchar_t* path, uint32_t number);
    // (path) -> nothing.
    void CallWithPath(const wchar_t* path);

private:
    int Call(const wchar_t* path, const uint32_t* number);
    lua_State* L_;
    int ref_;
};

}  // namespace script
