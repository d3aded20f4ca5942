// Export calls the engine refuses (an argument of no native form, too many arguments) are
// script errors: they reach the traceback handler, whose box shows the error and whose end
// of the run gives the script-error exit code. The box is answered as a user would.
#include <gtest/gtest.h>

#include <windows.h>

#include <string>

#include "error_box.h"
#include "platform/exit_codes.h"

namespace {

// Runs script in the runner and answers the error box with OK.
testsupport::ErrorBoxRun RunAndAnswer(const std::wstring& script) {
    return testsupport::RunAnsweringErrorBox(
        L"\"" + testsupport::BesideTestProgram(L"fatal_script_runner.exe") + L"\" \"" + script + L"\"");
}

struct FatalCase {
    const char* name;
    const wchar_t* script;
    const wchar_t* firstLine;
};

void PrintTo(const FatalCase& c, std::ostream* out) { *out << c.name; }

class FatalCall : public testing::TestWithParam<FatalCase> {};

TEST_P(FatalCall, EndsInTheTracebackHandler) {
    testsupport::ErrorBoxRun run = RunAndAnswer(GetParam().script);
    ASSERT_TRUE(run.process.started);
    EXPECT_FALSE(run.process.timedOut);
    EXPECT_EQ(run.process.exitCode, static_cast<DWORD>(platform::kExitScriptError));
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
    testsupport::ErrorBoxRun run = RunAndAnswer(L"GLibTab.kernel32:Get('OutputDebugStringA')('ky slept', 2, 3)");
    ASSERT_TRUE(run.process.started);
    EXPECT_EQ(run.process.exitCode, 0u);
    EXPECT_TRUE(run.boxText.empty());
    EXPECT_TRUE(debugrun::HasLine(run.process, L"ky slept"));
}

// The failure texts of Get reach the debug output: one as a tagged debug line, the other
// as it stands, untagged.
TEST(FatalCallRunner, GetFailuresWriteTheirDebugTexts) {
    testsupport::ErrorBoxRun run = RunAndAnswer(
        L"assert(GLibTab.kernel32:Get('NoSuchExport_h2') == nil) "
        L"assert(GLibTab.kernel32.Get(nil, 'Sleep') == nil)");
    ASSERT_TRUE(run.process.started);
    EXPECT_EQ(run.process.exitCode, 0u);
    EXPECT_TRUE(debugrun::HasLine(run.process, L"if (nullptr == pfn)"));
    EXPECT_TRUE(debugrun::HasLine(run.process, L"ky if (nullptr == phMod)"));
}

}  // namespace
