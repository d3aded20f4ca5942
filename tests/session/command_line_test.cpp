// The command line's key/value syntax.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "session/command_line.h"

namespace {

using Pairs = std::map<std::wstring, std::wstring>;

struct ParseCase {
    const wchar_t* commandLine;
    Pairs expected;          // keys that must be present with these values
    std::vector<std::wstring> absent;
};

const ParseCase kParseCases[] = {
    {L"\"C:\\dl\\Setup.exe\" /InstallListenWnd 657930 /InstallSlience true",
     {{L"\"C:\\dl\\Setup.exe\"", L""}, {L"InstallListenWnd", L"657930"}, {L"InstallSlience", L"true"}}, {}},
    // A path with a space: the key ends at the space, the rest is its value.
    {L"\"C:\\Program Files\\Setup.exe\" /InstallSlience true",
     {{L"\"C:\\Program", L"Files\\Setup.exe\""}, {L"InstallSlience", L"true"}}, {}},
    // No arguments: only the program path, which is a key like any other.
    {L"\"C:\\dl\\Setup.exe\"", {{L"\"C:\\dl\\Setup.exe\"", L""}}, {L"InstallListenWnd", L"InstallSlience"}},
    // A slash ends the value: 12/34 gives 12 and a further key 34.
    {L"x /InstallListenWnd 12/34", {{L"InstallListenWnd", L"12"}, {L"34", L""}}, {}},
    // Spaces and control characters around a value go; inner spaces stay.
    {L"x /InstallListenWnd    657930   ", {{L"InstallListenWnd", L"657930"}}, {}},
    {L"x /k \t a b \r\n", {{L"k", L"a b"}}, {}},
    // 0x1E and 0x1F are not trimmed (the range ends at 0x1D).
    {L"x /k \x1Fv\x1E", {{L"k", L"\x1Fv\x1E"}}, {}},
    // A key given twice: the later value counts.
    {L"x /InstallSlience false /InstallSlience true", {{L"InstallSlience", L"true"}}, {}},
    // Quotes around a whole value go, nothing else is unescaped.
    {L"x /k \"a b\" /q \"\" /r \" /s \"a\\\"\"", {{L"k", L"a b"}, {L"q", L""}, {L"r", L"\""}, {L"s", L"a\\\""}}, {}},
    // Empty runs between slashes give no token; a token " " has the empty key.
    {L"x //// /InstallSlience", {{L"InstallSlience", L""}, {L"", L""}}, {L" "}},
    // The key is not trimmed: a leading space makes the key empty.
    {L"x / k v", {{L"", L"k v"}}, {L"k"}},
    // Keys are case-sensitive.
    {L"x /installslience true", {{L"installslience", L"true"}}, {L"InstallSlience"}},
};

TEST(CommandLineArgs, ParsesTheTableOfExamples) {
    for (const ParseCase& c : kParseCases) {
        session::CommandLineArgs args;
        args.Parse(c.commandLine);
        for (const auto& [key, value] : c.expected) {
            std::wstring got = L"<unset>";
            EXPECT_TRUE(args.Get(key, got)) << c.commandLine << " key [" << key << "]";
            EXPECT_EQ(got, value) << c.commandLine << " key [" << key << "]";
        }
        for (const std::wstring& key : c.absent) {
            std::wstring got = L"<unset>";
            EXPECT_FALSE(args.Get(key, got)) << c.commandLine << " key [" << key << "]";
            EXPECT_EQ(got, L"") << "an absent key reads as empty";
        }
    }
}

TEST(CommandLineArgs, NullAndEmptyLinesGiveNoKeys) {
    for (const wchar_t* line : {static_cast<const wchar_t*>(nullptr), L"", L"///"}) {
        session::CommandLineArgs args;
        args.Parse(line);
        EXPECT_FALSE(args.Has(L"")) << (line ? line : L"(null)");
        EXPECT_FALSE(args.Has(L"InstallSlience"));
    }
}

}  // namespace
