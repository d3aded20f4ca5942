// The silent-mode choice: forced by "InstallSlience true", or asked for by the settings
// when they allow it; the settings' request is read only when it can decide.
#include <gtest/gtest.h>

#include <string>

#include "session/command_line.h"
#include "installer/silent_run.h"
#include "script/orv_script_engine.h"

extern "C" {
#include <lauxlib.h>
#include <lua.h>
}

namespace {

struct ChoiceCase {
    const wchar_t* commandLine;
    const char* enable;   // Lua value of global_enable_ss_install
    const char* request;  // Lua value of global_ss_install ("nil" leaves it absent)
    bool silent;
    bool requestRead;
};

const ChoiceCase kCases[] = {
    {L"x /InstallSlience true", "false", "nil", true, false},
    {L"x /InstallSlience true", "true", "false", true, false},
    {L"x /InstallSlience TRUE", "true", "true", true, true},
    {L"x /InstallSlience TRUE", "false", "true", false, false},
    {L"x /InstallSlience false", "true", "false", false, true},
    {L"x /InstallSlience false", "true", "1", true, true},
    {L"x", "true", "true", true, true},
    {L"x", "false", "true", false, false},
    {L"x", "nil", "true", false, false},
    {L"x", "true", "nil", false, true},
    {L"x", "0", "0", true, true},  // Lua truth: 0 is true
    {L"x /InstallSlience \"true\"", "false", "nil", true, false},
};

// Leaves global_ss_install absent and counts the reads through _G's __index, or sets it.
void PrepareGlobals(lua_State* L, const ChoiceCase& c) {
    std::string chunk = "setmetatable(_G, nil) global_enable_ss_install = " + std::string(c.enable) +
                        " global_ss_install = nil request_reads = 0 ";
    if (std::string(c.request) == "nil")
        chunk += "setmetatable(_G, {__index = function(t, k) if k == 'global_ss_install' then "
                 "rawset(t, 'request_reads', rawget(t, 'request_reads') + 1) end end})";
    else
        chunk += "global_ss_install = " + std::string(c.request) +
                 " setmetatable(_G, {__index = function() end})";
    ASSERT_EQ(luaL_dostring(L, chunk.c_str()), LUA_OK) << lua_tostring(L, -1);
}

TEST(SilentChoice, FollowsTheKeyAndTheSettings) {
    script::ORVScriptEngine& engine = script::ORVScriptEngine::Instance();
    lua_State* L = engine.GetLuaState();
    for (const ChoiceCase& c : kCases) {
        PrepareGlobals(L, c);
        session::CommandLineArgs args;
        args.Parse(c.commandLine);
        int top = lua_gettop(L);
        EXPECT_EQ(installer::ChooseSilentMode(args), c.silent)
            << c.commandLine << " enable=" << c.enable << " request=" << c.request;
        EXPECT_EQ(lua_gettop(L), top);
        if (std::string(c.request) == "nil") {
            EXPECT_EQ(engine.GetGlobalInteger("request_reads") > 0, c.requestRead)
                << c.commandLine << " enable=" << c.enable;
        }
    }
    luaL_dostring(L, "setmetatable(_G, nil)");
}

}  // namespace
