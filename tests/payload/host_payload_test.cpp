// Lua_UnCompress7z and Lua_ExtractResource called from Lua inside the engine. This program
// carries "_7Z" resources ("APP.7Z", 7, "DEFLATE.7Z") and "BLOB" resources ("SAMPLE.BIN", 9),
// so it is the installer's own module for resource mode.
#include <gtest/gtest.h>

#include <string>
#include <vector>

extern "C" {
#include <lauxlib.h>
#include <lua.h>
}

#include "payload_test_support.h"
#include "platform/text.h"
#include "script/orv_script_engine.h"

namespace payloadtest {
namespace {

FileBlocker* g_blocker = nullptr;

int ReleaseBlocker(lua_State*) {
    if (g_blocker) g_blocker->Release();
    return 0;
}

class HostPayload : public ::testing::Test {
protected:
    void SetUp() override {
        L = script::ORVScriptEngine::Instance().GetLuaState();
        lua_register(L, "release_blocker", ReleaseBlocker);
        target = scratch.Folder(L"target");
        Set("target", target);
        Set("data", DataPath(L""));
    }

    void Set(const char* name, const std::wstring& value) {
        script::ORVScriptEngine::Instance().SetGlobalString(name, value);
    }

    // Runs a chunk; its first result as Lua sees it ("true", "false", "nil", a number...).
    std::string Run(const std::string& code) {
        int top = lua_gettop(L);
        std::string answer;
        if (luaL_loadstring(L, code.c_str()) != LUA_OK || lua_pcall(L, 0, 1, 0) != LUA_OK) {
            answer = std::string("error: ") + lua_tostring(L, -1);
        } else {
            answer = luaL_tolstring(L, -1, nullptr);
        }
        lua_settop(L, top);
        return answer;
    }

    std::vector<std::wstring> Lines() { return capture.Lines(); }

    lua_State* L = nullptr;
    ScratchFolder scratch;
    std::wstring target;
    DebugLineCapture capture;
};

TEST_F(HostPayload, ResourceModeFindsTheArchiveByNameOrNumberEveryTime) {
    // Each use in one process sees the archive: the resource image is never changed.
    for (const char* source : {"'APP.7Z'", "'app.7z'", "7", "'7'", "'APP.7Z'"}) {
        SCOPED_TRACE(source);
        RemoveTree(target);
        CreateDirectoryW(target.c_str(), nullptr);
        capture.Lines();
        EXPECT_EQ(Run(std::string("return Lua_UnCompress7z(") + source + ", target)"), "true");
        EXPECT_EQ(ReadTree(target), BasicTree());
    }
    EXPECT_TRUE(capture.Has(L"ky UnCompress APP.7Z to " + target + L" .\r\n"));
    EXPECT_TRUE(capture.Has(L"ky UnCompress app.7z to " + target + L" .\r\n"));
    // Numeric names write no "UnCompress ... to" line: 2 named uses + 3 numeric = 5 results.
    int named = 0, successes = 0;
    for (const std::wstring& line : Lines()) {
        named += line.rfind(L"ky UnCompress ", 0) == 0 && line != L"ky UnCompress successful.\r\n";
        successes += line == L"ky UnCompress successful.\r\n";
    }
    EXPECT_EQ(named, 3);
    EXPECT_EQ(successes, 5);
}

TEST_F(HostPayload, ResourceModeFailures) {
    EXPECT_EQ(Run("return Lua_UnCompress7z('NOPE.7Z', target)"), "false");
    EXPECT_EQ(Run("return Lua_UnCompress7z('SAMPLE.BIN', target)"), "false");  // not of type _7Z
    EXPECT_EQ(Lines(), (std::vector<std::wstring>{L"ky Fun:Lua_UnCompress7z ,LoadResource failed!\r\n",
                                                  L"ky Fun:Lua_UnCompress7z ,LoadResource failed!\r\n"}));
    EXPECT_EQ(Run("return Lua_UnCompress7z('DEFLATE.7Z', target)"), "false");
    EXPECT_TRUE(capture.Has(L"ky Fun:Lua_UnCompress7z, Description: UnCompress failed.!\r\n"));
}

TEST_F(HostPayload, FileModeWithExpandedPaths) {
    SetEnvironmentVariableW(L"PAYLOAD_TEST_TARGET", target.c_str());
    SetEnvironmentVariableW(L"PAYLOAD_TEST_DATA", DataPath(L"").c_str());
    EXPECT_EQ(Run("return Lua_UnCompress7z('%PAYLOAD_TEST_DATA%basic.7z', '%PAYLOAD_TEST_TARGET%', true)"), "true");
    EXPECT_EQ(ReadTree(target), BasicTree());
    EXPECT_EQ(Lines(), (std::vector<std::wstring>{L"ky UnCompress " + DataPath(L"basic.7z") + L" to " + target + L" .\r\n",
                                                  L"ky UnCompress successful.\r\n"}));
}

TEST_F(HostPayload, MissingArchiveOrTargetIsReportedByName) {
    EXPECT_EQ(Run("return Lua_UnCompress7z(data .. 'missing.7z', target, true)"), "false");
    EXPECT_EQ(Run("return Lua_UnCompress7z(data .. 'basic.7z', target .. '\\\\none', true)"), "false");
    EXPECT_EQ(Run("return Lua_UnCompress7z('APP.7Z', target .. '\\\\none')"), "false");
    const std::wstring missingTarget = target + L"\\none";
    EXPECT_EQ(Lines(), (std::vector<std::wstring>{
                           L"ky Fun:Lua_UnCompress7z, Description:" + DataPath(L"missing.7z") + L" it's not exists!\r\n",
                           L"ky Fun:Lua_UnCompress7z, Description:" + missingTarget + L" it's not exists!\r\n",
                           L"ky Fun:Lua_UnCompress7z, Description:" + missingTarget + L" it's not exists!\r\n"}));
    EXPECT_TRUE(ReadTree(target).empty());
}

TEST_F(HostPayload, ArgumentCountsAndTheFileFlag) {
    // Too few or too many arguments: nothing is unpacked, and the answer is false.
    EXPECT_EQ(Run("return Lua_UnCompress7z('APP.7Z')"), "false");
    EXPECT_EQ(Run("return Lua_UnCompress7z('APP.7Z', target, false, nil, nil, 6)"), "false");
    EXPECT_EQ(Run("return Lua_UnCompress7z()"), "false");
    EXPECT_TRUE(ReadTree(target).empty());
    EXPECT_EQ(Lines(), (std::vector<std::wstring>{
                           L"ky Fun:Lua_UnCompress7z, Description: 1 arguments, 2 to 5 expected.\r\n",
                           L"ky Fun:Lua_UnCompress7z, Description: 6 arguments, 2 to 5 expected.\r\n",
                           L"ky Fun:Lua_UnCompress7z, Description: 0 arguments, 2 to 5 expected.\r\n"}));
    // Only the boolean true selects file mode: "APP.7Z" is no file here, but a resource.
    for (const char* flag : {"1", "'true'", "0", "false", "nil"}) {
        SCOPED_TRACE(flag);
        RemoveTree(target);
        CreateDirectoryW(target.c_str(), nullptr);
        EXPECT_EQ(Run(std::string("return Lua_UnCompress7z('APP.7Z', target, ") + flag + ")"), "true");
        EXPECT_EQ(ReadTree(target), BasicTree());
    }
    EXPECT_EQ(Run("return Lua_UnCompress7z('APP.7Z', target, true)"), "false");
}

TEST_F(HostPayload, LuaCallbacksByArgumentCount) {
    const char* prologue =
        "seen = {} failed = 0\n"
        "local function extracted(path) seen[#seen + 1] = path end\n"
        "local function createFailed(path, code) failed = failed + 1 return 2 end\n";
    struct Case {
        const char* call;
        int expectedSeen;
    } cases[] = {
        {"Lua_UnCompress7z('APP.7Z', target, false, extracted)", 6},
        {"Lua_UnCompress7z('APP.7Z', target, false, extracted, createFailed)", 6},
        {"Lua_UnCompress7z('APP.7Z', target, false, extracted, 0)", 0},  // fifth not a function
        {"Lua_UnCompress7z('APP.7Z', target, false, nil, createFailed)", 0},
        {"Lua_UnCompress7z(data .. 'basic.7z', target, true, extracted)", 6},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.call);
        RemoveTree(target);
        CreateDirectoryW(target.c_str(), nullptr);
        EXPECT_EQ(Run(std::string(prologue) + "assert(" + c.call + ") return #seen"),
                  std::to_string(c.expectedSeen));
        EXPECT_EQ(Run("return failed"), "0");
        EXPECT_EQ(ReadTree(target), BasicTree());
    }
    EXPECT_EQ(Run("return seen[1]"), platform::WideToUtf8(target + L"\\empty.dat"));
    EXPECT_EQ(Run("return seen[6]"), platform::WideToUtf8(target + L"\\top.txt"));
    // No registry reference outlives the call.
    EXPECT_EQ(lua_gettop(L), 0);
}

// The Lua failure callback's first result is the answer; anything but a number is 0.
TEST_F(HostPayload, LuaCreateFailedAnswers) {
    struct Case {
        const char* body;
        bool releases;
        const char* result;
        bool blockedWritten;
    } cases[] = {
        {"release_blocker()", true, "true", true},             // no result: retry
        {"release_blocker() return 'x'", true, "true", true},  // not a number: retry
        {"release_blocker() return 2", true, "false", false},  // stop
        {"return 1", false, "true", false},                    // skip
        {"return 0", false, "false", false},                   // retry fails too
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.body);
        RemoveTree(target);
        CreateDirectoryW(target.c_str(), nullptr);
        std::wstring blocked = target + L"\\top.txt";  // the last entry
        FileBlocker blocker(blocked);
        ASSERT_TRUE(blocker.Held());
        g_blocker = &blocker;
        std::string code = std::string("asked = {} seen = {}\n") +
                           "local function failed(path, code) asked[#asked + 1] = path .. '|' .. code " + c.body +
                           " end\n"
                           "local function extracted(path) seen[#seen + 1] = path end\n"
                           "return Lua_UnCompress7z('APP.7Z', target, false, extracted, failed)";
        EXPECT_EQ(Run(code), c.result);
        blocker.Release();
        g_blocker = nullptr;
        EXPECT_EQ(Run("return #asked"), "1");
        EXPECT_EQ(Run("return asked[1]"), platform::WideToUtf8(blocked) + "|32");
        EXPECT_EQ(ReadBytes(blocked) == BasicTree()[L"top.txt"], c.blockedWritten);
        EXPECT_EQ(Run("return #seen"), c.blockedWritten ? "6" : "5");
    }
}

TEST_F(HostPayload, ExtractResourceWritesArchivesWellFormedAndOthersAsStored) {
    const std::string plain = ReadBytes(DataPath(L"basic.7z"));
    const std::string blob = ReadBytes(DataPath(L"blob.bin"));
    ASSERT_EQ(plain.substr(0, 2), "7z");
    ASSERT_EQ(blob.size(), 256u);
    struct Case {
        const char* args;
        std::string expected;
    } cases[] = {
        {"'_7Z', 'APP.7Z'", plain},
        {"'_7Z', 7", plain},
        {"'_7Z', 'app.7z'", plain},
        {"'_7z', 'APP.7Z'", ReadBytes(DataPath(L"basic.swapped"))},  // only "_7Z" exactly is exchanged
        {"'BLOB', 'SAMPLE.BIN'", blob},
        {"'BLOB', 9", blob},
        {"'BLOB', '9'", blob},
    };
    SetEnvironmentVariableW(L"PAYLOAD_TEST_TARGET", target.c_str());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args);
        EXPECT_EQ(Run(std::string("return Lua_ExtractResource(") + c.args + ", '%PAYLOAD_TEST_TARGET%\\\\out.bin')"),
                  "true");
        EXPECT_EQ(ReadBytes(target + L"\\out.bin"), c.expected);
    }
    EXPECT_TRUE(Lines().empty());
    // Writing the archive out leaves the resource usable for unpacking.
    std::wstring unpacked = scratch.Folder(L"unpacked");
    Set("unpacked", unpacked);
    EXPECT_EQ(Run("return Lua_UnCompress7z('APP.7Z', unpacked)"), "true");
    EXPECT_EQ(ReadTree(unpacked), BasicTree());
}

TEST_F(HostPayload, ExtractResourceFailures) {
    EXPECT_EQ(Run("return Lua_ExtractResource('_7Z', 'NOPE', target .. '\\\\out.bin')"), "false");
    EXPECT_EQ(Run("return Lua_ExtractResource('_7Z', 'APP.7Z', target .. '\\\\no\\\\out.bin')"), "false");
    EXPECT_EQ(Lines(), (std::vector<std::wstring>{
                           L"ky Fun:Lua_ExtractResource ,LoadResource failed!\r\n",
                           L"ky Fun:Lua_ExtractResource ,CreateFileW " + target + L"\\no\\out.bin failed!\r\n"}));
    EXPECT_TRUE(ReadTree(target).empty());
}

TEST_F(HostPayload, RefusedEntryFailsTheCall) {
    std::string archive = RenameEntry(ReadBytes(DataPath(L"names.7z")), L"placeholder.tx", L"../escaped.txt");
    std::wstring path = scratch.Path() + L"\\escape.7z";
    ASSERT_TRUE(WriteBytes(path, archive));
    Set("archive", path);
    EXPECT_EQ(Run("return Lua_UnCompress7z(archive, target, true)"), "false");
    EXPECT_TRUE(capture.Has(L"ky Fun:Extract7zToFolder, Description:entry ../escaped.txt leaves the target folder, refused!\r\n"));
    EXPECT_TRUE(capture.Has(L"ky Fun:Lua_UnCompress7z, Description: UnCompress failed.!\r\n"));
    EXPECT_FALSE(Exists(scratch.Path() + L"\\escaped.txt"));
}

}  // namespace
}  // namespace payloadtest
