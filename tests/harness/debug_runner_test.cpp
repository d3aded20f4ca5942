// The debug runner that every test of a program's run goes through: a run that does not
// end is cut off at its time-out, and where each of its threads stood is kept for the log.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "process_runner.h"
#include "error_box.h"

namespace {

bool AnyLineHas(const std::vector<std::wstring>& lines, const std::wstring& text) {
    return std::any_of(lines.begin(), lines.end(),
                       [&](const std::wstring& line) { return line.find(text) != std::wstring::npos; });
}

TEST(DebugRunner, AHungProgramIsEndedAndItsThreadsStacksAreKept) {
    const std::wstring probe = testsupport::BesideTestProgram(L"hang_probe.exe");
    debugrun::ProcessResult result = debugrun::RunAndCapture(L"\"" + probe + L"\"", 3000);
    ASSERT_TRUE(result.started);
    EXPECT_TRUE(result.timedOut);
    EXPECT_EQ(result.exitCode, 0xDEADu);
    EXPECT_TRUE(debugrun::HasLine(result, L"waiting"));

    const auto& stacks = result.stacksAtTimeOut;
    EXPECT_GE(std::count_if(stacks.begin(), stacks.end(),
                            [](const std::wstring& line) { return line.rfind(L"thread ", 0) == 0; }),
              2)
        << "the main thread and the waiting one";
    EXPECT_TRUE(AnyLineHas(stacks, L"WaitForSingleObject")) << "the call they wait in, by name";
    EXPECT_TRUE(AnyLineHas(stacks, L"hang_probe+0x")) << "the program's own frames, by offset";
}

TEST(DebugRunner, AProgramThatEndsInTimeHasNoStacks) {
    debugrun::ProcessResult result = debugrun::RunAndCapture(L"cmd.exe /c exit 7", 60000);
    ASSERT_TRUE(result.started);
    EXPECT_FALSE(result.timedOut);
    EXPECT_EQ(result.exitCode, 7u);
    EXPECT_TRUE(result.stacksAtTimeOut.empty());
}

}  // namespace
