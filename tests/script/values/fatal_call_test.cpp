// Export calls the engine refuses (an argument of no native form, too many arguments) are
// script errors: they reach the traceback handler, whose box shows the error and whose end
// of the run gives the script-error exit code. The box is answered as a user would.
#include <gtest/gtest.h>

#include <windows.h>

#include <future>
#include <string>

#include "app/exit_codes.h"
#include "process_runner.h"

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

std::wstring RunnerPath() {
    wchar_t path[MAX_PATH] = {};
    GetModuleFileNameW(nullptr, path, MAX_PATH);
    std::wstring folder(path);
    return folder.substr(0, folder.find_last_of(L'\\') + 1) + L"fatal_script_runner.exe";
}

struct FatalRun {
    debugrun::ProcessResult process;
    std::wstring boxText;
};

// Runs script in the runner and answers the error box with OK.
FatalRun RunAndAnswer(const std::wstring& script) {
    std::wstring commandLine = L"\"" + RunnerPath() + L"\" \"" + script + L"\"";
    auto run = std::async(std::launch::async, [&] { return debugrun::RunAndCapture(commandLine, 30000); });
    FatalRun result;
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

struct FatalCase {
    const char* name;
    const wchar_t* script;
    const wchar_t* firstLine;
};

void PrintTo(const FatalCase& c, std::ostream* out) { *out << c.name; }

class FatalCall : public testing::TestWithParam<FatalCase> {};

TEST_P(FatalCall, EndsInTheTracebackHandler) {
    FatalRun run = RunAndAnswer(GetParam().script);
    ASSERT_TRUE(run.process.started);
    EXPECT_FALSE(run.process.timedOut);
    EXPECT_EQ(run.process.exitCode, static_cast<DWORD>(app::kExitScriptError));
    // The error value is the message alone: no position prefix before it.
    EXPECT_EQ(run.boxText.rfind(std::wstring(GetParam().firstLine) + L"\n", 0), 0u) << run.boxText;
    EXPECT_NE(run.boxText.find(L"<call stack>"), std::wstring::npos) << run.boxText;
    EXPECT_FALSE(debugrun::HasLine(run.process, L"ky slept"));
}

// Each script would write "ky slept" if the export ran.
INSTANTIATE_TEST_SUITE_P(
    RefusedArguments, FatalCall,
    testing::Values(
        FatalCase{"Table", L"GLibTab.kernel32:Get('OutputDebugStringA')('ky slept', {})", L"unknow argument type"},
        FatalCase{"Function", L"GLibTab.kernel32:Get('OutputDebugStringA')(print, 'ky slept')",
                  L"unknow argument type"},
        FatalCase{"SeventeenArguments",
                  L"GLibTab.kernel32:Get('OutputDebugStringA')('ky slept',2,3,4,5,6,7,8,9,10,11,12,13,14,15,16,17)",
                  L"too many arguments for an export: 17, at most 16"}),
    [](const testing::TestParamInfo<FatalCase>& p) { return std::string(p.param.name); });

// The runner itself: a script without errors ends normally, with no box.
TEST(FatalCallRunner, CleanScriptEndsWithoutBox) {
    FatalRun run = RunAndAnswer(L"GLibTab.kernel32:Get('OutputDebugStringA')('ky slept', 2, 3)");
    ASSERT_TRUE(run.process.started);
    EXPECT_EQ(run.process.exitCode, 0u);
    EXPECT_TRUE(run.boxText.empty());
    EXPECT_TRUE(debugrun::HasLine(run.process, L"ky slept"));
}

// The failure texts of Get reach the debug output: one as a tagged debug line, the other
// as it stands, untagged.
TEST(FatalCallRunner, GetFailuresWriteTheirDebugTexts) {
    FatalRun run = RunAndAnswer(
        L"assert(GLibTab.kernel32:Get('NoSuchExport_h2') == nil) "
        L"assert(GLibTab.kernel32.Get(nil, 'Sleep') == nil)");
    ASSERT_TRUE(run.process.started);
    EXPECT_EQ(run.process.exitCode, 0u);
    EXPECT_TRUE(debugrun::HasLine(run.process, L"if (nullptr == pfn)"));
    EXPECT_TRUE(debugrun::HasLine(run.process, L"ky if (nullptr == phMod)"));
}

}  // namespace
