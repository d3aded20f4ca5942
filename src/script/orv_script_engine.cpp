// The script engine: the one Lua state, its chunks from the resources, globals and events.
#include "script/orv_script_engine.h"

#include <windows.h>

extern "C" {
#include <lauxlib.h>
#include <lua.h>
#include <lualib.h>
}

#include <cstdarg>
#include <cstdio>
#include <cstdlib>

#include "platform/debug_output.h"
#include "platform/exit_codes.h"
#include "platform/files.h"
#include "platform/long_paths.h"
#include "platform/own_resource.h"
#include "platform/run_outcome.h"
#include "platform/run_policy.h"
#include "platform/text.h"
#include "platform/unique_resource.h"
#include "script/dll_calls.h"
#include "script/host_functions.h"
#include "script/made_folders.h"
#include "script/value_types.h"

namespace script {
namespace {

struct ValueTypeModule {
    const char* name;
    lua_CFunction open;
};

// Each name becomes both a global and a key of package.loaded when the constructor passes it to
// luaL_requiref.
const ValueTypeModule kValueTypeModules[] = {
    {"AString", luaopen_AString},
    {"WString", luaopen_WString},
    {"RawBuffer", luaopen_RawBuffer},
    {"DllManager", luaopen_DllManager},
};

void RegisterHostFunctions(lua_State* L) {
    for (const HostFunction& f : kHostFunctions) lua_register(L, f.name, f.function);
}

// Appends printf-formatted text to a narrow string, however long it gets: a chunk loaded
// from a string has that whole string as its source name.
__attribute__((format(printf, 2, 3))) void AppendFormat(std::string& text, const char* format, ...) {
    va_list args;
    // The measuring pass uses up its va_list, so it works on a copy and leaves args for the
    // writing pass. With 2 characters in text and 3 to add, text grows to 6 to fit vsnprintf's
    // terminator, then shrinks to 5.
    va_start(args, format);
    va_list measure;
    va_copy(measure, args);
    int length = vsnprintf(nullptr, 0, format, measure);
    va_end(measure);
    if (length > 0) {
        size_t old = text.size();
        text.resize(old + static_cast<size_t>(length) + 1);
        vsnprintf(&text[old], static_cast<size_t>(length) + 1, format, args);
        text.resize(old + static_cast<size_t>(length));
    }
    va_end(args);
}

// os.exit ends the run with the code the run has come to: a script's os.exit(5) after a
// failed unpack says "disk full" when that was the cause, its os.exit(0) "restart required"
// when files wait for the restart. Otherwise as Lua's own (true and false for success and
// failure; the state is not closed).
int ExitWithRunOutcome(lua_State* L) {
    const int code = lua_isboolean(L, 1) ? (lua_toboolean(L, 1) ? EXIT_SUCCESS : EXIT_FAILURE)
                                         : luaL_optint(L, 1, EXIT_SUCCESS);
    std::exit(platform::FinalExitCode(code));
}

void ReplaceOsExit(lua_State* L) {
    lua_getglobal(L, "os");
    lua_pushcfunction(L, &ExitWithRunOutcome);
    lua_setfield(L, -2, "exit");
    lua_pop(L, 1);
}

}  // namespace

ORVScriptEngine& ORVScriptEngine::Instance() {
    static ORVScriptEngine engine;
    return engine;
}

ORVScriptEngine::ORVScriptEngine() {
    L_ = luaL_newstate();
    if (!L_) {
        // No state, no installer: start-up finds DoResLua failing and ends with its code.
        platform::DebugLine(L"luaL_newstate failed (E_FAIL)\r\n");
        return;
    }
    luaL_openlibs(L_);
    ReplaceOsExit(L_);
    for (const ValueTypeModule& m : kValueTypeModules) {
        luaL_requiref(L_, m.name, m.open, 1);
        lua_pop(L_, 1);
    }
    CreateGLibTab(L_);
    RegisterHostFunctions(L_);
}

ORVScriptEngine::~ORVScriptEngine() {
    if (L_) lua_close(L_);
    L_ = nullptr;
}

bool ORVScriptEngine::DoResLua(const wchar_t* type, const wchar_t* name) {
    platform::UniqueLoadedResource loaded;
    platform::ResourceBytes bytes;
    switch (platform::LoadModuleResource(nullptr, type, name, loaded, bytes)) {
        case platform::ResourceFailure::kNone: break;
        case platform::ResourceFailure::kNotLocked: REPORT_FAILURE(L"LockResource failed."); return false;
        default:  // not found, or not loaded
            REPORT_FAILURE_DESCRIBED(L"LoadResource failed. Type : %s ID : %s\r\n", type, name);
            return false;
    }
    if (bytes.size == 0) {
        platform::DebugLine(L"ResSize == 0\r\n");
        return false;
    }
    std::string chunkName = platform::WideToAnsi(name);
    return DoBuffer(reinterpret_cast<const char*>(bytes.data), bytes.size, chunkName.c_str());
}

bool ORVScriptEngine::DoBuffer(const char* data, size_t size, const char* chunkName) {
    if (!L_) return false;
    // A null mode accepts both source text and precompiled chunks. Compiling is not under PCall,
    // so a syntax error comes back here as a message on the stack instead of reaching
    // TracebackHandler.
    if (luaL_loadbufferx(L_, data, size, chunkName, nullptr) != LUA_OK) {
        std::wstring message = platform::Utf8ToWide(lua_tostring(L_, -1));
        lua_pop(L_, 1);
        platform::DebugLine(L"%s\r\n", message.c_str());
        platform::DebugLine(L"luaL_loadbuffer failed!\r\n");
        return false;
    }
    return PCall(L_, 0, 0) == LUA_OK;
}

int ORVScriptEngine::PCall(lua_State* L, int nargs, int nresults) {
    // The handler has to sit below the function it guards. With top 5 and nargs 2 the function is
    // at 3; the insert puts the handler at 3 and moves the function to 4. The results then start
    // at 4, and removing the handler shifts them down to 3.
    int handler = lua_gettop(L) - nargs;
    lua_pushcfunction(L, TracebackHandler);
    lua_insert(L, handler);
    // Lua does not call the message handler for a memory error, so a status other than LUA_OK can
    // still come back.
    int status = lua_pcall(L, nargs, nresults, handler);
    lua_remove(L, handler);
    return status;
}

void ORVScriptEngine::CallEvent(const char* name) {
    lua_getglobal(L_, name);
    if (lua_type(L_, -1) == LUA_TFUNCTION) {
        PCall(L_, 0, 0);
        return;
    }
    // lua_pcall consumes the function it calls; a value that is not a function, nil for a missing
    // event, has to be popped here.
    lua_pop(L_, 1);
}

std::wstring ORVScriptEngine::GetGlobalString(const char* name) {
    lua_getglobal(L_, name);
    // lua_tostring converts a number in place; the value is popped right after.
    const char* text = lua_isstring(L_, -1) ? lua_tostring(L_, -1) : nullptr;
    // The text belongs to Lua and may be collected once popped, so it is converted first.
    std::wstring value = platform::Utf8ToWide(text);
    lua_pop(L_, 1);
    return value;
}

int ORVScriptEngine::GetGlobalInteger(const char* name) {
    lua_getglobal(L_, name);
    // A missing or non-numeric global gives 0, just like a stored 0; the string "12" gives 12.
    int value = lua_tointegerx(L_, -1, nullptr);
    lua_pop(L_, 1);
    return value;
}

bool ORVScriptEngine::GetGlobalBoolean(const char* name) {
    lua_getglobal(L_, name);
    // Lua's truth rule applies: nil and false give false, while 0 and "" give true.
    bool value = lua_toboolean(L_, -1) != 0;
    lua_pop(L_, 1);
    return value;
}

void ORVScriptEngine::SetGlobalString(const char* name, const std::wstring& text) {
    std::string utf8 = platform::WideToUtf8(text);
    // Lua makes its own copy, ending at the first zero byte.
    lua_pushstring(L_, utf8.c_str());
    lua_setglobal(L_, name);
}

void ORVScriptEngine::SetGlobalNumber(const char* name, double value) {
    lua_pushnumber(L_, value);
    lua_setglobal(L_, name);
}

void ORVScriptEngine::SetGlobalBoolean(const char* name, bool flag) {
    lua_pushboolean(L_, flag);
    lua_setglobal(L_, name);
}

int TracebackHandler(lua_State* L) {
    std::string text;
    // Null for an error value that is neither string nor number, such as a table.
    const char* message = lua_tostring(L, -1);
    AppendFormat(text, "%s\n", message ? message : "(null)");
    AppendCallStack(L, 0, text);
    // The box reads the text as ANSI, not UTF-8: Lua's own parts of it (names, sources,
    // numbers) are ASCII either way.
    std::wstring shown = platform::AnsiToWide(text.c_str());
    shown += L"请向我们反馈以上错误信息，以便我们改善产品质量！";
    // Unattended, the box is not shown: its text goes to the log and the run ends all the same.
    platform::AskUser(shown.c_str(), L":-( 杯具，脚本执行时发生错误", MB_ICONERROR | MB_OK);
    // A failed run must not look like a successful install to whoever started it, nor leave
    // behind the folders it made for an install that did not happen.
    RemoveMadeFolders();
    ExitProcess(platform::kExitScriptError);
}

void AppendCallStack(lua_State* L, int level, std::string& text) {
    lua_Debug ar;
    // Level 0 is the running function, here TracebackHandler itself when it makes the call; the
    // walk ends when lua_getstack finds no deeper level.
    for (; level >= 0 && lua_getstack(L, level, &ar); ++level) {
        lua_getinfo(L, "nSlu", &ar);
        const char* prefix = "--  | ";
        if (level == 0) {
            text += "      <call stack>\n";
            prefix = "-> | ";
        }
        if (ar.name)
            AppendFormat(text, "%s%s() : line %d [%s : line %d]\n", prefix, ar.name, ar.currentline,
                         ar.source, ar.linedefined);
        else
            AppendFormat(text, "%sunknown : line %d [%s : line %d]\n", prefix, ar.currentline,
                         ar.source, ar.linedefined);
    }
}

void LeaveDirectory(const wchar_t* path) {
    std::wstring current = platform::CurrentFolder();
    if (current.empty() || current != path) return;
    // Windows does not remove a directory that is a process's current one, so the process has to
    // step out first.
    SetCurrentDirectoryW(platform::FolderOf(current).c_str());
}

HKEY RootKeyFromName(const wchar_t* name) {
    static const struct {
        const wchar_t* name;
        HKEY key;
    } kRoots[] = {
        {L"HKCR", HKEY_CLASSES_ROOT},  {L"HKCU", HKEY_CURRENT_USER}, {L"HKLM", HKEY_LOCAL_MACHINE},
        {L"HKU", HKEY_USERS},          {L"HKCC", HKEY_CURRENT_CONFIG},
    };
    for (const auto& root : kRoots)
        if (lstrcmpW(name, root.name) == 0) return root.key;
    return nullptr;
}

}  // namespace script
