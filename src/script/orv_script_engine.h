// The one Lua 5.2 state of the installer: created during static initialisation with the
// standard libraries, the value types, GLibTab and the 41 host functions; runs the embedded
// chunks and the script events in protected mode. A script error is fatal: the traceback
// handler shows the error with the Lua call stack and ends the process.
#pragma once

#include <windows.h>

#include <string>

struct lua_State;

namespace script {

class ORVScriptEngine {
public:
    static ORVScriptEngine& Instance();
    ~ORVScriptEngine();
    ORVScriptEngine(const ORVScriptEngine&) = delete;
    ORVScriptEngine& operator=(const ORVScriptEngine&) = delete;

    lua_State* GetLuaState() const { return L_; }

    // Runs resource (type, name) of the program's own module as a chunk.
    bool DoResLua(const wchar_t* type, const wchar_t* name);
    bool DoBuffer(const char* data, size_t size, const char* chunkName);
    // Calls the function below nargs arguments under the traceback handler; Lua's status.
    static int PCall(lua_State* L, int nargs, int nresults);
    // Runs the global function name with no arguments and no results, if it is a function.
    void CallEvent(const char* name);

    std::wstring GetGlobalString(const char* name);
    int GetGlobalInteger(const char* name);
    bool GetGlobalBoolean(const char* name);
    void SetGlobalString(const char* name, const std::wstring& text);
    void SetGlobalNumber(const char* name, double value);
    void SetGlobalBoolean(const char* name, bool flag);

private:
    ORVScriptEngine();
    lua_State* L_ = nullptr;
};

// The message handler of every protected call the host makes; shows the error box and ends
// the process. Never returns.
int TracebackHandler(lua_State* L);
void AppendCallStack(lua_State* L, int level, std::string& text);

// Called with a directory about to be removed: if it is the current directory (compared
// exactly, case and trailing backslash included), moves the current directory to its parent.
void LeaveDirectory(const wchar_t* path);

// "HKCR", "HKCU", "HKLM", "HKU", "HKCC" (case-sensitive) to their root keys; null otherwise.
HKEY RootKeyFromName(const wchar_t* name);

}  // namespace script
