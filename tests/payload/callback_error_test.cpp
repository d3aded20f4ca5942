// A Lua callback of Lua_UnCompress7z that raises an error ends the process through the
// engine's traceback handler and its error box; the extraction goes no further. The child
// program payload_lua_child runs the script; the box is answered as a user would.
#include <gtest/gtest.h>

#include <windows.h>

#include <future>
#include <string>

#include "app/exit_codes.h"
#include "payload_test_support.h"
#include "process_runner.h"

namespace payloadtest {
namespace {

const wchar_t kErrorCaption[] = L":-( 杯具，脚本执行时发生错误";

struct ErrorBox {
    HWND window = nullptr;
    std::wstring text;
};

BOOL CALLBACK FindErrorBox(HWND window, LPARAM param) {
    wchar_t className[32] = {}, caption[64] = {}, text[2048] = {};
    GetClassNameW(window, className, 32);
    GetWindowTextW(window, caption, 64);
    if (wcscmp(className, L"#32770") != 0 || wcscmp(caption, kErrorCaption) != 0) return TRUE;
    GetDlgItemTextW(window, 0xFFFF, text, 2048);  // the message box's text control
    auto* found = reinterpret_cast<ErrorBox*>(param);
    found->window = window;
    found->text = text;
    return FALSE;
}

std::wstring ChildPath() {
    wchar_t path[MAX_PATH] = {};
    GetModuleFileNameW(nullptr, path, MAX_PATH);
    std::wstring folder(path);
    return folder.substr(0, folder.find_last_of(L'\\') + 1) + L"payload_lua_child.exe";
}

struct ChildRun {
    debugrun::ProcessResult process;
    std::wstring boxText;
};

ChildRun RunChild(const std::wstring& chunk) {
    std::wstring commandLine = L"\"" + ChildPath() + L"\" \"" + chunk + L"\"";
    auto run = std::async(std::launch::async, [&] { return debugrun::RunAndCapture(commandLine, 30000); });
    ChildRun result;
    while (run.wait_for(std::chrono::milliseconds(20)) != std::future_status::ready) {
        ErrorBox box;
        EnumWindows(FindErrorBox, reinterpret_cast<LPARAM>(&box));
        if (!box.window || !IsWindowVisible(box.window)) continue;
        result.boxText = box.text;
        PostMessageW(box.window, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED),
                     reinterpret_cast<LPARAM>(GetDlgItem(box.window, IDOK)));
    }
    result.process = run.get();
    return result;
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
        ChildRun run = RunChild(L"Lua_UnCompress7z(" + LuaText(DataPath(L"basic.7z")) + L", " + LuaText(target) +
                                L", true, " + c.callbacks + L")");
        ASSERT_TRUE(run.process.started);
        EXPECT_FALSE(run.process.timedOut);
        EXPECT_EQ(run.process.exitCode, static_cast<DWORD>(app::kExitScriptError));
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
    ChildRun run = RunChild(L"assert(Lua_UnCompress7z(" + LuaText(DataPath(L"basic.7z")) + L", " + LuaText(target) +
                            L", true, function() end))");
    ASSERT_TRUE(run.process.started);
    EXPECT_EQ(run.process.exitCode, 0u);
    EXPECT_TRUE(run.boxText.empty());
    EXPECT_EQ(ReadTree(target), BasicTree());
}

}  // namespace
}  // namespace payloadtest
