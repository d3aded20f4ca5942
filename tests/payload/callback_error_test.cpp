// A Lua callback of Lua_UnCompress7z that raises an error ends the process through the
// engine's traceback handler and its error box; the extraction goes no further. The child
// program payload_lua_child runs the script; the box is answered as a user would.
#include <gtest/gtest.h>

#include <windows.h>

#include <string>

#include "error_box.h"
#include "payload_test_support.h"
#include "platform/exit_codes.h"

namespace payloadtest {
namespace {

// Runs chunk in the child program and answers the error box with OK.
testsupport::ErrorBoxRun RunChild(const std::wstring& chunk) {
    return testsupport::RunAnsweringErrorBox(
        L"\"" + testsupport::BesideTestProgram(L"payload_lua_child.exe") + L"\" \"" + chunk + L"\"");
}

// Lua long strings keep the backslashes of Windows paths as they are.
std::wstring LuaText(const std::wstring& text) { return L"[[" + text + L"]]"; }

TEST(CallbackError, RaisedInACallbackEndsTheProcessThroughTheHandler) {
    struct Case {
        const char* what;
        const wchar_t* callbacks;  // the fourth and fifth arguments
        size_t filesLeft;          // files on disk when the process ended
    } cases[] = {
        {"onFileExtracted", L"function() error('stop at the first file') end", 1},
        {"onCreateFailed", L"nil, function() error('stop at the first file') end", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ScratchFolder scratch;
        std::wstring target = scratch.Folder(L"target");
        if (c.filesLeft == 0) CreateDirectoryW((target + L"\\empty.dat").c_str(), nullptr);  // creation fails
        testsupport::ErrorBoxRun run = RunChild(L"Lua_UnCompress7z(" + LuaText(DataPath(L"basic.7z")) + L", " + LuaText(target) +
                                L", true, " + c.callbacks + L")");
        ASSERT_TRUE(run.process.started);
        EXPECT_FALSE(run.process.timedOut);
        EXPECT_EQ(run.process.exitCode, static_cast<DWORD>(platform::kExitScriptError));
        EXPECT_NE(run.boxText.find(L"stop at the first file"), std::wstring::npos) << run.boxText;
        EXPECT_FALSE(debugrun::HasLine(run.process, L"ky UnCompress successful.\r\n"));
        size_t files = 0;
        for (const auto& entry : ReadTree(target)) files += entry.first.back() != L'\\';
        EXPECT_EQ(files, c.filesLeft);
    }
}

TEST(CallbackError, ChildRunsACleanScriptToItsEnd) {
    ScratchFolder scratch;
    std::wstring target = scratch.Folder(L"target");
    testsupport::ErrorBoxRun run = RunChild(L"assert(Lua_UnCompress7z(" + LuaText(DataPath(L"basic.7z")) + L", " + LuaText(target) +
                            L", true, function() end))");
    ASSERT_TRUE(run.process.started);
    EXPECT_EQ(run.process.exitCode, 0u);
    EXPECT_TRUE(run.boxText.empty());
    EXPECT_EQ(ReadTree(target), BasicTree());
}

}  // namespace
}  // namespace payloadtest
