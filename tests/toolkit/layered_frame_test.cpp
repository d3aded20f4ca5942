// The off-screen frame the window and its shadow draw into: its sizes, its pixels kept while
// the size stays, every handle it makes given back, and the frame on the screen through a
// layered and through an ordinary window.
#include <gtest/gtest.h>

#include <windows.h>

#include <cstdint>
#include <functional>
#include <vector>

#include "skin_fixture.h"
#include "toolkit/layered_frame.h"

using namespace toolkitfixture;

namespace {

TEST(LayeredFrame, SizesItCanAndCannotHave) {
    struct Case { SIZE size; bool made; };
    const Case cases[] = {
        {{1, 1}, true}, {{37, 11}, true}, {{600, 460}, true},
        {{0, 0}, false}, {{0, 10}, false}, {{10, 0}, false}, {{-5, 10}, false}, {{10, -5}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.size.cx << " x " << c.size.cy);
        toolkit::LayeredFrame frame;
        ASSERT_EQ(frame.Ensure(c.size), c.made);
        if (!c.made) {
            EXPECT_EQ(frame.Pixels(), nullptr);
            EXPECT_EQ(frame.Size().cx, 0);
            continue;
        }
        ASSERT_NE(frame.Pixels(), nullptr);
        EXPECT_EQ(frame.Size().cx, c.size.cx);
        EXPECT_EQ(frame.Size().cy, c.size.cy);
        // A new frame starts clear, and every one of its pixels can be written.
        std::uint32_t* px = frame.Pixels();
        std::size_t count = static_cast<std::size_t>(c.size.cx) * c.size.cy;
        for (std::size_t i = 0; i < count; ++i) ASSERT_EQ(px[i], 0u) << i;
        for (std::size_t i = 0; i < count; ++i) px[i] = 0xFF102030u;
    }
}

TEST(LayeredFrame, KeepsItsPixelsWhileTheSizeStaysAndEmptiesOnRelease) {
    toolkit::LayeredFrame frame;
    ASSERT_TRUE(frame.Ensure(SIZE{20, 10}));
    std::uint32_t* first = frame.Pixels();
    first[5] = 0xFFABCDEFu;
    ASSERT_TRUE(frame.Ensure(SIZE{20, 10}));
    EXPECT_EQ(frame.Pixels(), first);
    EXPECT_EQ(frame.Pixels()[5], 0xFFABCDEFu);
    // Another size is a new, clear frame.
    ASSERT_TRUE(frame.Ensure(SIZE{10, 20}));
    EXPECT_EQ(frame.Pixels()[5], 0u);
    // An empty size leaves no frame behind.
    EXPECT_FALSE(frame.Ensure(SIZE{0, 0}));
    EXPECT_EQ(frame.Pixels(), nullptr);
    frame.Release();
    EXPECT_EQ(frame.Size().cx, 0);
}

// A frame of a new size replaces its bitmap and memory context, and a frame that goes
// gives back its own: were one handle kept each time, the process's GDI handles (at most
// 65,536) would run out long before the end.
TEST(LayeredFrame, GivesBackEveryHandleItMakes) {
    constexpr int kMoreThanTheHandleTable = 70000;
    toolkit::LayeredFrame frame;
    for (int i = 0; i < kMoreThanTheHandleTable; ++i) {
        ASSERT_TRUE(frame.Ensure(SIZE{1 + (i & 1), 1})) << "frame " << i;
        frame.Pixels()[0] = 1;
    }
    for (int i = 0; i < kMoreThanTheHandleTable; ++i) {
        toolkit::LayeredFrame local;
        ASSERT_TRUE(local.Ensure(SIZE{2, 2})) << "frame " << i;
    }
}

bool PumpUntil(const std::function<bool()>& done, DWORD ms) {
    DWORD end = GetTickCount() + ms;
    for (;;) {
        MSG msg;
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&msg);
        if (done()) return true;
        if (static_cast<LONG>(end - GetTickCount()) <= 0) return false;
        MsgWaitForMultipleObjectsEx(0, nullptr, 10, QS_ALLINPUT, 0);
    }
}

HWND PlainWindow(const wchar_t* className, int brush, const RECT& rc, DWORD exStyle) {
    WNDCLASSW wc{};
    wc.lpfnWndProc = DefWindowProcW;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.hbrBackground = static_cast<HBRUSH>(GetStockObject(brush));
    wc.lpszClassName = className;
    RegisterClassW(&wc);
    return CreateWindowExW(exStyle, className, L"", WS_POPUP | WS_VISIBLE, rc.left, rc.top, rc.right - rc.left,
                           rc.bottom - rc.top, nullptr, nullptr, wc.hInstance, nullptr);
}

// A frame handed to a layered window (at a given place) and one copied onto an ordinary
// window both reach the screen as drawn.
TEST(LayeredFrame, PresentedToALayeredAndToAnOrdinaryWindow) {
    const RECT desk{40, 40, 560, 440}, window{150, 150, 450, 330};
    HWND background = PlainWindow(L"FrameTestBackground", WHITE_BRUSH, desk, 0);
    ASSERT_NE(background, nullptr);
    struct Case { const wchar_t* name; DWORD exStyle; std::uint32_t colour; };
    const Case cases[] = {{L"layered", WS_EX_LAYERED, 0xFF336699u}, {L"opaque", 0, 0xFF993366u}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.name);
        HWND hwnd = PlainWindow(L"FrameTestWindow", NULL_BRUSH, c.exStyle ? RECT{0, 0, 300, 180} : window, c.exStyle);
        ASSERT_NE(hwnd, nullptr);
        toolkit::LayeredFrame frame;
        ASSERT_TRUE(frame.Ensure(SIZE{window.right - window.left, window.bottom - window.top}));
        std::uint32_t* px = frame.Pixels();
        for (int i = 0; i < frame.Size().cx * frame.Size().cy; ++i) px[i] = c.colour;
        const POINT at{window.left, window.top};
        auto present = [&] {
            if (c.exStyle) frame.PresentLayered(hwnd, &at);
            else frame.PresentOpaque(hwnd);
        };
        present();
        // The window's middle and its corners inside, against the white around it.
        auto screenAt = [&](const std::vector<std::uint32_t>& shot, int x, int y) {
            return shot[static_cast<std::size_t>(y - desk.top) * (desk.right - desk.left) + (x - desk.left)];
        };
        std::vector<std::uint32_t> shot;
        bool shown = PumpUntil([&] {
            present();  // an ordinary window may repaint itself white after the first copy
            shot = CaptureScreen(desk);
            return Near(screenAt(shot, 300, 240), c.colour, 2);
        }, 3000);
        SavePng(shot, SIZE{desk.right - desk.left, desk.bottom - desk.top}, std::wstring(L"frame-") + c.name);
        EXPECT_TRUE(shown) << Hex(screenAt(shot, 300, 240));
        EXPECT_TRUE(Near(screenAt(shot, window.left + 3, window.bottom - 3), c.colour, 2));
        EXPECT_TRUE(Near(screenAt(shot, window.left - 3, window.top - 3), 0xFFFFFFFFu, 2));
        EXPECT_TRUE(Near(screenAt(shot, window.right + 3, window.bottom + 3), 0xFFFFFFFFu, 2));
        DestroyWindow(hwnd);
    }
    DestroyWindow(background);
}

}  // namespace
