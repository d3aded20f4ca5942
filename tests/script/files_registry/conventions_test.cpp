// The conventions every host function shares: argument readers, path expansion, result
// pushing, the not-exists message and both shapes of the script callback.
#include <gtest/gtest.h>

extern "C" {
#include <lauxlib.h>
#include <lua.h>
}

#include "engine_script.h"
#include "platform/text.h"
#include "script/host_conventions.h"
#include "script/orv_script_engine.h"

namespace {

using filetests::EngineScript;

// Checks the helpers that host functions use to read arguments and call back into Lua, working
// directly on the stack of the engine's own state. PushValues evaluates Lua expressions to put
// real values on that stack, and the helpers then read or take them. The state is shared by the
// tests, so each one has to bring the stack back to the height it found. Globals set by a callback
// stay in that state, which is how EngineScript can read afterwards what the callback received.
lua_State* State() { return script::ORVScriptEngine::Instance().GetLuaState(); }

// Pushes the values a Lua expression list gives, returns how many.
int PushValues(lua_State* L, const char* expressions) {
    int top = lua_gettop(L);
    std::string code = std::string("return ") + expressions;
    EXPECT_EQ(LUA_OK, luaL_loadstring(L, code.c_str()));
    EXPECT_EQ(LUA_OK, lua_pcall(L, 0, LUA_MULTRET, 0));
    // LUA_MULTRET keeps all results, so the growth of the stack is their number. After an error
    // the message is what remains, and it is counted as one value.
    return lua_gettop(L) - top;
}

TEST(ArgumentReaders, ReadTextIntegerAndFlagByPosition) {
    lua_State* L = State();
    int top = lua_gettop(L);
    // The twelve values take slots b + 1 to b + 12: the WString is 7, the UTF-8 text 8, '0x10' 9,
    // 3.5 is 10, zero 11 and the empty string 12.
    PushValues(L, "'abc', 12, 2.5, nil, true, {}, WString.New(nil, 'w'), '\\228\\184\\173x\\0yz', '0x10', 3.5, 0, ''");
    const int b = top;
    EXPECT_EQ(L"abc", script::ArgText(L, b + 1));
    EXPECT_EQ(L"12", script::ArgText(L, b + 2));
    // Lua converts a number to a string in place when its text is asked for. The integer checks
    // below therefore read slots 2 and 3 as strings, while slot 10 is still a number.
    EXPECT_EQ(LUA_TSTRING, lua_type(L, b + 2));  // the slot now holds the string form
    EXPECT_EQ(L"2.5", script::ArgText(L, b + 3));
    for (int i : {4, 5, 6, 7}) EXPECT_EQ(L"", script::ArgText(L, b + i)) << i;
    EXPECT_EQ(L"\u4e2dx", script::ArgText(L, b + 8));  // UTF-8, up to the first zero byte
    EXPECT_EQ(L"", script::ArgText(L, b + 40));        // beyond the last argument

    EXPECT_EQ(12, script::ArgInteger(L, b + 2));
    // 2.5 gives 2 and 3.5 gives 4. Truncation would turn 3.5 into 3, and rounding halves up would
    // turn 2.5 into 3, so the pair rules out both.
    EXPECT_EQ(2, script::ArgInteger(L, b + 3));   // ties to even
    EXPECT_EQ(4, script::ArgInteger(L, b + 10));
    EXPECT_EQ(16, script::ArgInteger(L, b + 9));  // a numeric string
    // Text that is no number, a boolean and an absent argument all read as 0 without raising an
    // error.
    EXPECT_EQ(0, script::ArgInteger(L, b + 1));
    EXPECT_EQ(0, script::ArgInteger(L, b + 5));
    EXPECT_EQ(0, script::ArgInteger(L, b + 40));

    EXPECT_FALSE(script::ArgFlag(L, b + 4));
    EXPECT_TRUE(script::ArgFlag(L, b + 5));
    EXPECT_TRUE(script::ArgFlag(L, b + 11));  // 0 is true
    EXPECT_TRUE(script::ArgFlag(L, b + 12));  // "" is true
    EXPECT_FALSE(script::ArgFlag(L, b + 40));
    lua_settop(L, top);
}

TEST(ExpandPath, ExpandsALeadingDefinedNameAndKeepsTheRestAsWritten) {
    SetEnvironmentVariableW(L"H3_EXPAND", L"C:\\expanded");
    EXPECT_EQ(L"C:\\expanded\\x", script::ExpandPath(L"%H3_EXPAND%\\x"));
    EXPECT_EQ(L"%H3_UNDEFINED_NAME%\\x", script::ExpandPath(L"%H3_UNDEFINED_NAME%\\x"));
    EXPECT_EQ(L"\"quoted\\\" rel\\", script::ExpandPath(L"\"quoted\\\" rel\\"));  // nothing else changes
    EXPECT_EQ(L"", script::ExpandPath(L""));
    // A name inside a path is part of a folder's or file's name, not a variable: paths come
    // here already built from names that may hold a '%'.
    EXPECT_EQ(L"C:\\dir\\%H3_EXPAND%", script::ExpandPath(L"C:\\dir\\%H3_EXPAND%"));
    EXPECT_EQ(L"C:\\expanded\\%H3_EXPAND%", script::ExpandPath(L"%H3_EXPAND%\\%H3_EXPAND%"));
    // A value that holds a name of its own is not expanded again.
    SetEnvironmentVariableW(L"H3_NESTED", L"%H3_EXPAND%\\n");
    EXPECT_EQ(L"%H3_EXPAND%\\n", script::ExpandPath(L"%H3_NESTED%"));
    // A result longer than a path buffer is kept whole (registry text goes through here too).
    std::wstring longText(300, L'a');
    SetEnvironmentVariableW(L"H3_LONG", longText.c_str());
    EXPECT_EQ(longText + L"\\x", script::ExpandPath(L"%H3_LONG%\\x"));
    // Lua_ExpandEnv, where a script asks for it, expands every name (once).
    EXPECT_EQ(L"C:\\dir\\C:\\expanded", script::ExpandEveryVariable(L"C:\\dir\\%H3_EXPAND%"));
    EXPECT_EQ(longText + L"C:\\expanded", script::ExpandEveryVariable(longText + L"%H3_EXPAND%"));
    for (const wchar_t* name : {L"H3_EXPAND", L"H3_NESTED", L"H3_LONG"}) SetEnvironmentVariableW(name, nullptr);
}

// A file literally named "%X%", with X naming a file elsewhere ("..\\victim", as whoever
// starts the installer may set it): the host functions act on the file of that name, never on
// the one the variable names.
TEST(ExpandPath, AFileNamedLikeAVariableIsNeverRedirected) {
    EngineScript engine;
    std::wstring root = filetests::MakeScratchFolder(L"h3_percent");
    CreateDirectoryW((root + L"\\inner").c_str(), nullptr);
    filetests::WriteFile(root + L"\\inner\\%H3_X%", "planted name");
    filetests::WriteFile(root + L"\\victim", "outside");
    SetEnvironmentVariableW(L"H3_X", L"..\\victim");
    std::string file = filetests::LuaString(root + L"\\inner\\%H3_X%");
    std::string copy = filetests::LuaString(root + L"\\inner\\copy");
    EXPECT_EQ(std::vector<std::string>{"true"}, engine.Results("return Lua_PathFileExists(" + file + ")"));
    EXPECT_EQ(std::vector<std::string>{"true"}, engine.Results("return Lua_CopyFile(" + file + ", " + copy + ")"));
    EXPECT_EQ(std::vector<std::string>{"true"}, engine.Results("return Lua_DeleteFile(" + file + ")"));
    EXPECT_EQ(INVALID_FILE_ATTRIBUTES, GetFileAttributesW((root + L"\\inner\\%H3_X%").c_str()));
    EXPECT_NE(INVALID_FILE_ATTRIBUTES, GetFileAttributesW((root + L"\\victim").c_str())) << "the file outside was deleted";
    HANDLE copied = CreateFileW((root + L"\\inner\\copy").c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(copied, INVALID_HANDLE_VALUE);
    char text[32] = {};
    DWORD read = 0;
    ReadFile(copied, text, sizeof text - 1, &read, nullptr);
    CloseHandle(copied);
    EXPECT_STREQ(text, "planted name") << "the copy was made from the file the variable names";
    SetEnvironmentVariableW(L"H3_X", nullptr);
    filetests::RemoveTree(root);
}

TEST(PushText, PushesUtf8) {
    lua_State* L = State();
    script::PushText(L, L"\u5b89\u88c5 ok");
    EXPECT_STREQ("\xe5\xae\x89\xe8\xa3\x85 ok", lua_tostring(L, -1));
    lua_pop(L, 1);
}

TEST(ReportNotExists, WritesTheMessage) {
    EngineScript engine;
    script::ReportNotExists(L"Lua_CopyFile", L"C:\\x y");
    std::vector<std::wstring> lines = engine.TakeLines();
    ASSERT_EQ(1u, lines.size());
    EXPECT_EQ(L"ky Fun:Lua_CopyFile, Description:C:\\x y it's not exists!\r\n", lines[0]);
}

// A Lua function as source text and the integer its call has to yield. Strings holding numbers are
// converted, fractions rounded, and a table or no result gives 0.
struct CallbackCase {
    const char* function;
    int answer;
};

TEST(ScriptCallback, PathAndNumberShapeAnswersTheIntegerResult) {
    lua_State* L = State();
    const CallbackCase cases[] = {
        {"function(p, n) seen = {p, n}; return 7 end", 7},
        {"function() return '1' end", 1},
        {"function() return {} end", 0},
        {"function() end", 0},
        {"function() return 2.5 end", 2},
    };
    for (const CallbackCase& c : cases) {
        int top = lua_gettop(L);
        PushValues(L, c.function);
        int answer = 0;
        {
            script::ScriptCallback callback(L);
            // The constructor pops the function and keeps it elsewhere, so the height is already
            // back to what it was before PushValues.
            EXPECT_EQ(top, lua_gettop(L)) << "the function leaves the stack";
            // The largest 32-bit value shows that the number reaches Lua unsigned; as a signed
            // integer it would arrive as -1.
            answer = callback.CallWithPathAndNumber(L"C:\\\u6587\u4ef6.txt", 4294967295u);
            EXPECT_EQ(top, lua_gettop(L));
        }
        EXPECT_EQ(c.answer, answer) << c.function;
    }
    // The first function alone assigns seen, so its arguments are still there after the other
    // cases. The %.0f format prints the number without exponent or decimal point.
    EngineScript engine;
    EXPECT_EQ(std::vector<std::string>({"C:\\\xe6\x96\x87\xe4\xbb\xb6.txt", "4294967295"}),
              engine.Results("return seen[1], string.format('%.0f', seen[2])"));
}

TEST(ScriptCallback, PathShapeAndANullPath) {
    lua_State* L = State();
    int top = lua_gettop(L);
    // select('#', ...) counts nil arguments too, so it tells a null path passed as nil (1) from no
    // argument at all (0).
    PushValues(L, "function(...) got = select('#', ...); arg1 = ...; return 5 end");
    {
        script::ScriptCallback callback(L);
        callback.CallWithPath(nullptr);
        EXPECT_EQ(top, lua_gettop(L));
    }
    EngineScript engine;
    EXPECT_EQ(std::vector<std::string>({"1", "nil"}), engine.Results("return got, arg1"));
}

int CountFunctionsInRegistry(lua_State* L) {
    int count = 0;
    lua_pushnil(L);
    // lua_next replaces the key with the next key and its value. Popping just the value leaves the
    // key for the next step, and the last step leaves nothing on the stack.
    while (lua_next(L, LUA_REGISTRYINDEX)) {
        if (lua_type(L, -1) == LUA_TFUNCTION) ++count;
        lua_pop(L, 1);
    }
    return count;
}

TEST(ScriptCallback, HoldsTheFunctionInTheRegistryOnlyWhileItLives) {
    lua_State* L = State();
    // The registry may hold functions of its own, so the test compares against this count and not
    // against zero.
    int before = CountFunctionsInRegistry(L);
    PushValues(L, "function() end");
    {
        script::ScriptCallback callback(L);
        EXPECT_EQ(before + 1, CountFunctionsInRegistry(L));
    }
    EXPECT_EQ(before, CountFunctionsInRegistry(L));
}

}  // namespace
