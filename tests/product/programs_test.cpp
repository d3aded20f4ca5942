// The product's executables as the installer and the user meet them: the main program's
// window "ZUZevedWnd" (hidden when started with Windows), the companion's hidden window, both
// ending on WM_CLOSE, and the uninstaller stand-in's message box.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>

#include "child_process.h"
#include "message_box.h"
#include "product_paths.h"

namespace {

using producttest::Child;
using producttest::FindWindowOf;
using producttest::Start;
using producttest::WaitForExit;

const wchar_t kMainProgram[] = PRODUCT_DIR L"\\DOVIzizodaRiva.exe";

TEST(MainProgram, ShowsItsWindowUnlessStartedWithWindowsAndEndsOnClose) {
    struct Case {
        const wchar_t* arguments;
        bool visible;
    } cases[] = {{L"", true}, {L"/menu", true}, {L"/auto", false}, {L"/AUTO", false}};
    for (const Case& c : cases) {
        Child child = Start(kMainProgram, c.arguments);
        ASSERT_TRUE(child.process) << "started";
        HWND window = FindWindowOf(child, L"ZUZevedWnd");
        ASSERT_NE(window, nullptr) << c.arguments;
        EXPECT_EQ(FindWindowW(L"ZUZevedWnd", nullptr), window) << "found by class alone, as the installer looks";
        EXPECT_EQ(producttest::WindowText(window), L"岚樾C盘清理大师");
        EXPECT_EQ(WaitForExit(child, 300), static_cast<DWORD>(STILL_ACTIVE)) << "keeps running";
        // The window is found as soon as it exists and shown only after that: a shown
        // window may take a moment under load, a hidden one has had 300 ms to appear.
        for (int i = 0; c.visible && !IsWindowVisible(window) && i < 50; ++i) Sleep(100);
        EXPECT_EQ(IsWindowVisible(window) != FALSE, c.visible) << c.arguments;
        PostMessageW(window, WM_CLOSE, 0, 0);
        EXPECT_EQ(WaitForExit(child), 0u) << c.arguments;
    }
}

TEST(CompanionProgram, WaitsHiddenUntilItsWindowIsClosed) {
    Child child = Start(PRODUCT_DIR L"\\ZUZeved.exe");
    ASSERT_TRUE(child.process);
    HWND window = FindWindowOf(child, L"ZUZevedCompanionWnd");
    ASSERT_NE(window, nullptr);
    EXPECT_FALSE(IsWindowVisible(window));
    EXPECT_EQ(WaitForExit(child, 500), static_cast<DWORD>(STILL_ACTIVE));
    // The installer's polite ending: the system-menu close first.
    PostMessageW(window, WM_SYSCOMMAND, SC_CLOSE, 0);
    EXPECT_EQ(WaitForExit(child), 0u);
}

// The uninstaller as the build makes it has no Uninst.dar0/Uninst.dar1 beside it (the install
// writes them): it says so in a box and ends with code 2, removing nothing.
TEST(Uninstaller, WithoutItsScriptsSaysSoAndEndsWithCode2) {
    Child child = Start(BUNDLED_UNINSTALLER);
    ASSERT_TRUE(child.process);
    // The box's window exists before its text control is filled in.
    HWND box = testsupport::WaitForMessageBox(
        {nullptr, [&](DWORD pid) { return pid == child.pid; },
         [](HWND shown) { return !testsupport::MessageBoxText(shown).empty(); }},
        20000);
    ASSERT_NE(box, nullptr) << "no box; the program ended with " << WaitForExit(child, 0);
    std::wstring text = testsupport::MessageBoxText(box);
    EXPECT_NE(text.find(L"缺失或已损坏"), std::wstring::npos) << text;
    testsupport::PressBoxButton(box, IDOK);
    EXPECT_EQ(WaitForExit(child), 2u);
    EXPECT_NE(GetFileAttributesW(BUNDLED_UNINSTALLER), INVALID_FILE_ATTRIBUTES) << "it removed itself";
}

}  // namespace
