// The script engine core, in process: what construction registers, DoResLua and DoBuffer
// on good and bad chunks, PCall, the event contract, global access, the call-stack text,
// LeaveDirectory and RootKeyFromName. (The error box and its exit code need a process of
// their own: tests/installer/startup_test.cpp.)
#include <gtest/gtest.h>

#include <windows.h>

#include <filesystem>
#include <string>
#include <vector>

#include "debug_lines.h"
#include "platform/debug_output.h"
#include "script/host_functions.h"
#include "script/orv_script_engine.h"

extern "C" {
#include <lauxlib.h>
#include <lua.h>
}

namespace fs = std::filesystem;
using script::ORVScriptEngine;

namespace {

// The engine is one shared instance, so globals and stack contents outlive a test. This is why
// tests reset the globals they check and compare the stack height.
lua_State* State() { return ORVScriptEngine::Instance().GetLuaState(); }

// The ASSERT leaves only this helper, not the calling test, which carries on after the failure is
// recorded. Chunks should return nothing, since luaL_dostring leaves results on the stack.
void RunLua(const char* code) {
    lua_State* L = State();
    ASSERT_EQ(luaL_dostring(L, code), LUA_OK) << lua_tostring(L, -1);
}

using testsupport::DebugLines;

TEST(EngineConstruction, RegistersLibrariesValueTypesGLibTabAndTheHostFunctions) {
    lua_State* L = State();
    ASSERT_NE(L, nullptr);
    for (const char* library : {"_G", "package", "coroutine", "table", "io", "os", "string", "bit32", "math", "debug"}) {
        lua_getglobal(L, library);
        EXPECT_EQ(lua_type(L, -1), LUA_TTABLE) << library;
        lua_pop(L, 1);
    }
    RunLua(R"(
        for _, name in ipairs({"AString", "WString", "RawBuffer", "DllManager"}) do
          assert(type(_G[name]) == "table", name)
          assert(package.loaded[name] == _G[name], name .. " is also in package.loaded")
        end
        assert(type(GLibTab) == "table" and getmetatable(GLibTab) ~= nil)
        assert(next(package.preload) == nil, "the preload table stays empty")
    )");
    for (const char* name : {"AStringMetaTable", "WStringMetaTable", "RawBufferMetaTable", "DllManagerMetaTable",
                             "GlobalLibTableMetaTable"}) {
        luaL_getmetatable(L, name);
        EXPECT_EQ(lua_type(L, -1), LUA_TTABLE) << name;
        lua_pop(L, 1);
    }
    EXPECT_EQ(std::size(script::kHostFunctions), 42u);
    for (const script::HostFunction& f : script::kHostFunctions) {
        lua_getglobal(L, f.name);
        EXPECT_TRUE(lua_iscfunction(L, -1)) << f.name;
        EXPECT_EQ(lua_tocfunction(L, -1), f.function) << f.name;
        lua_pop(L, 1);
    }
}

// A resource to load, whether loading succeeds, and the debug lines expected from the attempt.
struct ResourceCase {
    const wchar_t* type;
    const wchar_t* name;
    bool loads;
    std::vector<std::wstring> lines;  // exact, or a prefix when it ends with '*'
};

// A trailing '*' stands for text that varies, such as a source path or line number, but the line
// must still end in a line break. So "ky ky line:*" accepts any line that starts with those 11
// characters and ends with "\r\n".
bool LineMatches(const std::wstring& line, const std::wstring& pattern) {
    if (!pattern.empty() && pattern.back() == L'*')
        return line.compare(0, pattern.size() - 1, pattern, 0, pattern.size() - 1) == 0 && line.size() > 2 &&
               line.substr(line.size() - 2) == L"\r\n";
    return line == pattern;
}

TEST(DoResLua, LoadsGoodChunksAndReportsEachKindOfFailure) {
    // The two lookup failures differ in their Win32 error: 1814 when the type exists but not the
    // name, 1813 when the type itself is missing. An empty resource is reported before Lua sees
    // it; a chunk Lua rejects gives its message first and then the general line.
    const ResourceCase cases[] = {
        {L"LUA", L"GOOD.LUAC", true, {}},
        {L"LUA", L"GOODBIN.LUAC", true, {}},
        {L"LUA", L"NOPE.LUAC", false,
         {L"ky LoadResource failed. Type : LUA ID : NOPE.LUAC\r\n", L"ky ky file:*", L"ky ky line:*",
          L"ky ky err:1814\r\n"}},
        {L"ZIP", L"GOOD.LUAC", false,
         {L"ky LoadResource failed. Type : ZIP ID : GOOD.LUAC\r\n", L"ky ky file:*", L"ky ky line:*",
          L"ky ky err:1813\r\n"}},
        {L"LUA", L"EMPTY.LUAC", false, {L"ky ResSize == 0\r\n"}},
        {L"LUA", L"SYNTAX.LUAC", false,
         {L"ky [string \"SYNTAX.LUAC\"]:1: unexpected symbol near '='\r\n", L"ky luaL_loadbuffer failed!\r\n"}},
        {L"LUA", L"OTHER.LUAC", false,
         {L"ky OTHER.LUAC: incompatible precompiled chunk\r\n", L"ky luaL_loadbuffer failed!\r\n"}},
    };
    lua_State* L = State();
    for (const ResourceCase& c : cases) {
        // Clears the mark a good chunk sets, so that a 42 left by the previous row cannot pass for
        // a fresh load.
        RunLua("engine_test_loaded = nil");
        int top = lua_gettop(L);
        DebugLines debug;
        EXPECT_EQ(ORVScriptEngine::Instance().DoResLua(c.type, c.name), c.loads) << c.name;
        // Failures must not leave Lua's error message on the stack either.
        EXPECT_EQ(lua_gettop(L), top) << c.name;
        EXPECT_EQ(ORVScriptEngine::Instance().GetGlobalInteger("engine_test_loaded"), c.loads ? 42 : 0) << c.name;
        // An ASSERT, because the loop below indexes the captured lines by the expected count.
        ASSERT_EQ(debug.Lines().size(), c.lines.size()) << c.name;
        for (size_t i = 0; i < c.lines.size(); ++i)
            EXPECT_TRUE(LineMatches(debug.Lines()[i], c.lines[i])) << debug.Lines()[i] << " vs " << c.lines[i];
    }
}

TEST(DoBuffer, RunsTextAndReportsALoadErrorWithTheChunkName) {
    DebugLines debug;
    const char good[] = "buffer_test = 'ran'";
    // sizeof counts the terminating zero, which is not part of the chunk.
    EXPECT_TRUE(ORVScriptEngine::Instance().DoBuffer(good, sizeof good - 1, "good"));
    EXPECT_EQ(ORVScriptEngine::Instance().GetGlobalString("buffer_test"), L"ran");
    const char bad[] = "x = (";
    // A leading '=' tells Lua to use the rest of the name as it stands, so the message starts with
    // "mychunk:1:". Without it the name would appear as [string "..."], as in the resource test.
    EXPECT_FALSE(ORVScriptEngine::Instance().DoBuffer(bad, sizeof bad - 1, "=mychunk"));
    // The capture spans both calls, so two lines also means that the good chunk printed nothing.
    ASSERT_EQ(debug.Lines().size(), 2u);
    EXPECT_EQ(debug.Lines()[0], L"ky mychunk:1: unexpected symbol near <eof>\r\n");
    EXPECT_EQ(debug.Lines()[1], L"ky luaL_loadbuffer failed!\r\n");
}

// The second result is taken after the first has been pushed, so with two arguments it is 3. That
// shows exactly what the function found on its stack.
int ReturnTwo(lua_State* L) {
    lua_pushinteger(L, lua_tointeger(L, 1) + 1);
    lua_pushinteger(L, lua_gettop(L));
    return 2;
}

TEST(PCall, CallsTheFunctionBelowItsArgumentsAndLeavesOnlyTheResults) {
    lua_State* L = State();
    int top = lua_gettop(L);
    lua_pushcfunction(L, ReturnTwo);
    lua_pushinteger(L, 41);
    lua_pushstring(L, "second");
    // Takes the argument count and then the result count, like lua_pcall. The function and both
    // arguments are consumed, so the stack ends two above where it began.
    EXPECT_EQ(ORVScriptEngine::PCall(L, 2, 2), LUA_OK);
    ASSERT_EQ(lua_gettop(L), top + 2);
    EXPECT_EQ(lua_tointeger(L, -2), 42);
    EXPECT_EQ(lua_tointeger(L, -1), 3) << "two arguments plus the first result";
    lua_settop(L, top);
}

TEST(CallEvent, RunsOnlyFunctionsWithNoArgumentsAndDropsTheirResults) {
    lua_State* L = State();
    // Event_Table can be called through __call and would add 100, so the test shows that the type
    // must be a real function. The three return values check that results are dropped, and
    // event_args starts at -1 so that a later 0 can only come from a call.
    RunLua(R"(
        event_calls = 0
        event_args = -1
        function Event_Function(...) event_calls = event_calls + 1 event_args = select('#', ...) return 1, 2, 3 end
        Event_Number = 1024
        Event_Table = setmetatable({}, {__call = function() event_calls = event_calls + 100 end})
        Event_Missing = nil
    )");
    ORVScriptEngine& engine = ORVScriptEngine::Instance();
    struct Case {
        const char* name;
        int calls;
    } cases[] = {{"Event_Missing", 0}, {"Event_Number", 0}, {"Event_Table", 0}, {"Event_Function", 1}};
    for (const Case& c : cases) {
        int top = lua_gettop(L);
        RunLua("event_calls = 0");
        engine.CallEvent(c.name);
        // Equal for the skipped values as well: the looked-up global has to be popped even when it
        // is not called.
        EXPECT_EQ(lua_gettop(L), top) << c.name;
        EXPECT_EQ(engine.GetGlobalInteger("event_calls"), c.calls) << c.name;
    }
    EXPECT_EQ(engine.GetGlobalInteger("event_args"), 0);
}

TEST(GlobalAccess, ReadsConvertAndLeaveTheStackAlone) {
    RunLua(R"(
        g_num = 1024 g_frac = 2.5 g_tie = 3.5 g_neg = -0.5 g_numtext = "42" g_text = "abc"
        g_true = true g_false = false g_zero = 0 g_empty = "" g_table = {}
        g_utf8 = "岚樾C盘"
    )");
    ORVScriptEngine& engine = ORVScriptEngine::Instance();
    lua_State* L = State();
    int top = lua_gettop(L);
    // Integers are rounded, with ties going to the even neighbour: 2.5 gives 2, 3.5 gives 4 and
    // -0.5 gives 0. Numeric text converts; other text gives 0. Flags follow Lua's truth rule,
    // where just false and nil count as false, so 0 and "" are true. Booleans, tables and absent
    // names read as empty text.
    struct Case {
        const char* name;
        const wchar_t* text;
        int integer;
        bool flag;
    } cases[] = {
        {"g_num", L"1024", 1024, true},   {"g_frac", L"2.5", 2, true},   {"g_tie", L"3.5", 4, true},
        {"g_neg", L"-0.5", 0, true},      {"g_numtext", L"42", 42, true}, {"g_text", L"abc", 0, true},
        {"g_true", L"", 0, true},         {"g_false", L"", 0, false},    {"g_zero", L"0", 0, true},
        {"g_empty", L"", 0, true},        {"g_table", L"", 0, true},     {"g_absent", L"", 0, false},
        {"g_utf8", L"岚樾C盘", 0, true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(engine.GetGlobalString(c.name), c.text) << c.name;
        EXPECT_EQ(engine.GetGlobalInteger(c.name), c.integer) << c.name;
        EXPECT_EQ(engine.GetGlobalBoolean(c.name), c.flag) << c.name;
        // Reading must not convert or leave anything on the stack, whichever getter is used.
        EXPECT_EQ(lua_gettop(L), top) << c.name;
    }
    engine.SetGlobalString("s_text", L"岚樾 C:\\x");
    // 0.25 is exact in binary, so the script may compare it with ==.
    engine.SetGlobalNumber("s_num", 0.25);
    engine.SetGlobalBoolean("s_flag", false);
    EXPECT_EQ(lua_gettop(L), top);
    // The script sees the wide text as UTF-8. math.type came with Lua 5.3, so its absence pins an
    // older Lua.
    RunLua(R"(
        assert(s_text == "岚樾 C:\\x", s_text)
        assert(math.type == nil and s_num == 0.25)
        assert(s_flag == false)
    )");
}

// Called from Lua to take the stack text from inside a running call, at start levels 0, 1 and -1,
// and hands all three back as strings.
int StackHere(lua_State* L) {
    std::string text;
    script::AppendCallStack(L, 0, text);
    std::string fromOne;
    script::AppendCallStack(L, 1, fromOne);
    std::string none;
    script::AppendCallStack(L, -1, none);
    lua_pushstring(L, text.c_str());
    lua_pushstring(L, fromOne.c_str());
    lua_pushstring(L, none.c_str());
    return 3;
}

TEST(AppendCallStack, ListsEveryLevelFromTheGivenOneOutwards) {
    lua_State* L = State();
    lua_register(L, "stack_here", StackHere);
    // Results go through locals on purpose: "return inner()" would be a tail call, which replaces
    // the caller's frame and would drop it from the listing.
    const char chunk[] =
        "local function inner()\n"
        "  local a, b, c = stack_here()\n"
        "  return a, b, c\n"
        "end\n"
        "function stack_outer()\n"
        "  local a, b, c = inner()\n"
        "  return a, b, c\n"
        "end\n";
    ASSERT_EQ(luaL_loadbuffer(L, chunk, sizeof chunk - 1, "=stacktest"), LUA_OK);
    ASSERT_EQ(lua_pcall(L, 0, 0, 0), LUA_OK);
    lua_getglobal(L, "stack_outer");
    ASSERT_EQ(lua_pcall(L, 0, 3, 0), LUA_OK) << lua_tostring(L, -1);
    // Copied before the pop, because Lua may free the strings once they have left the stack.
    std::string text = lua_tostring(L, -3), fromOne = lua_tostring(L, -2), none = lua_tostring(L, -1);
    lua_pop(L, 3);
    // Level 0 is the C function itself; a function called from C has no name.
    const std::string outer =
        "--  | inner() : line 2 [=stacktest : line 1]\n"
        "--  | unknown : line 6 [=stacktest : line 5]\n";
    // The heading and the "->" line belong to level 0, so a listing from level 1 is just the outer
    // frames. A C function has no source lines and shows -1 for both.
    EXPECT_EQ(text, "      <call stack>\n-> | stack_here() : line -1 [=[C] : line -1]\n" + outer);
    EXPECT_EQ(fromOne, outer);
    // A negative level adds nothing, not even the heading.
    EXPECT_EQ(none, "");
}

TEST(LeaveDirectory, MovesToTheParentOnlyOnAnExactMatch) {
    wchar_t temp[MAX_PATH];
    GetTempPathW(MAX_PATH, temp);
    fs::path folder = fs::path(temp) / (L"h1_leave_" + std::to_wstring(GetCurrentProcessId()));
    fs::create_directories(folder / L"Inner");
    std::wstring inner = (folder / L"Inner").wstring();
    std::wstring upper = inner;
    // Names the same folder to Windows, which ignores letter case, so the row shows that the
    // comparison is by characters.
    for (auto& ch : upper) ch = towupper(ch);
    struct Case {
        std::wstring argument;
        std::wstring after;
    } cases[] = {
        {inner, folder.wstring()},
        {upper, inner},               // letter case differs
        {inner + L"\\", inner},       // trailing backslash differs
        {folder.wstring(), inner},    // another folder
        {L"", inner},
    };
    // The current directory belongs to the whole process, so it is saved here and restored at the
    // end for later tests.
    wchar_t original[MAX_PATH];
    GetCurrentDirectoryW(MAX_PATH, original);
    for (const Case& c : cases) {
        // Repeated for each row because a matching argument moves the process to the parent.
        ASSERT_TRUE(SetCurrentDirectoryW(inner.c_str()));
        wchar_t start[MAX_PATH];
        GetCurrentDirectoryW(MAX_PATH, start);
        // Windows must report the folder in the same spelling; otherwise an exact comparison could
        // never match and the remaining rows would prove nothing.
        ASSERT_EQ(std::wstring(start), inner);
        script::LeaveDirectory(c.argument.c_str());
        wchar_t now[MAX_PATH];
        GetCurrentDirectoryW(MAX_PATH, now);
        EXPECT_EQ(std::wstring(now), c.after) << c.argument;
    }
    // Must come before the removal: Windows does not delete a directory that is some process's
    // current one.
    SetCurrentDirectoryW(original);
    fs::remove_all(folder);
}

TEST(RootKeyFromName, KnowsTheFiveNamesCaseSensitively) {
    // The short names match exactly; lower case, the long form, a trailing space and an empty name
    // all give a null key.
    struct Case {
        const wchar_t* name;
        HKEY key;
    } cases[] = {
        {L"HKCR", HKEY_CLASSES_ROOT}, {L"HKCU", HKEY_CURRENT_USER}, {L"HKLM", HKEY_LOCAL_MACHINE},
        {L"HKU", HKEY_USERS},         {L"HKCC", HKEY_CURRENT_CONFIG}, {L"hklm", nullptr},
        {L"HKEY_LOCAL_MACHINE", nullptr}, {L"HKLM ", nullptr},      {L"", nullptr},
    };
    for (const Case& c : cases) EXPECT_EQ(script::RootKeyFromName(c.name), c.key) << c.name;
}

}  // namespace
