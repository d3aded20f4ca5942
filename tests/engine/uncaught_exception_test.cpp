// An exception that nothing catches ends the program as abort() does and names itself on the
// debug channel (the engine's executables have no console for libstdc++'s default message).
#include <gtest/gtest.h>

#include <string>

#include "error_box.h"
#include "process_runner.h"

namespace {

TEST(UncaughtException, IsNamedOnTheDebugChannelAndEndsTheProgramAsAbortDoes) {
    const std::wstring probe = testsupport::BesideTestProgram(L"uncaught_exception_probe.exe");
    debugrun::ProcessResult result = debugrun::RunAndCapture(L"\"" + probe + L"\"", 60000);
    ASSERT_TRUE(result.started);
    ASSERT_FALSE(result.timedOut);
    EXPECT_EQ(result.exitCode, 3u) << "abort()'s exit code";
    EXPECT_TRUE(debugrun::HasLine(result, L"ky uncaught exception St13runtime_error: the probe's own failure"))
        << "the exception's type and text";
}

}  // namespace
