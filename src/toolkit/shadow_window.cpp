// A soft shadow drawn once per size into a layered window.
#include "toolkit/shadow_window.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "toolkit/layered_frame.h"
#include "toolkit/skin_values.h"

namespace toolkit {
namespace {

// Keeps a layered window behind another window and fills it with a black shadow that fades out
// across a margin. Update drives it all: it creates the window when first shown, calls Render when
// the needed size differs from rendered_, and otherwise just moves it. Render builds a 32-bit
// bitmap and hands it to the system, so moving the shadow needs no redrawing.
constexpr int kShadowMargin = 12;   // at 100 %
constexpr int kShadowOffsetY = 2;   // light from above
// The peak alpha out of 255, reached where the distance is zero.
constexpr double kShadowAlpha = 70;

const wchar_t kShadowClass[] = L"ToolkitShadowWindow";

}  // namespace

ShadowWindow::~ShadowWindow() {
    if (hwnd_) DestroyWindow(hwnd_);
}

bool ShadowWindow::Create() {
    HINSTANCE instance = GetModuleHandleW(nullptr);
    WNDCLASSEXW wc = {};
    wc.cbSize = sizeof wc;
    // The class is registered once per process; later shadow windows find it here and reuse it.
    if (!GetClassInfoExW(instance, kShadowClass, &wc)) {
        wc = WNDCLASSEXW{};
        wc.cbSize = sizeof wc;
        wc.lpfnWndProc = DefWindowProcW;
        wc.hInstance = instance;
        wc.lpszClassName = kShadowClass;
        if (!RegisterClassExW(&wc)) return false;
    }
    // The extended styles let clicks through, keep the window off the taskbar and stop it from
    // taking activation. The 1 by 1 size is replaced on the first update.
    hwnd_ = CreateWindowExW(WS_EX_LAYERED | WS_EX_TRANSPARENT | WS_EX_TOOLWINDOW | WS_EX_NOACTIVATE, kShadowClass, L"",
                            WS_POPUP, 0, 0, 1, 1, nullptr, nullptr, instance, nullptr);
    return hwnd_ != nullptr;
}

void ShadowWindow::Render(int width, int height, int margin) {
    // Drawn once per size and handed over: the frame is not kept between sizes.
    LayeredFrame frame;
    if (frame.Ensure(SIZE{width, height})) {
        std::uint32_t* px = frame.Pixels();
        int left = margin, top = margin - kShadowOffsetY, right = width - margin, bottom = height - margin + kShadowOffsetY;
        auto shade = [&](int dx, int dy) {
            double d = std::sqrt(static_cast<double>(dx * dx + dy * dy));
            double t = d >= margin ? 0 : 1 - d / margin;
            return static_cast<std::uint32_t>(kShadowAlpha * t * t) << 24;  // premultiplied black
        };
        // Only the band around the window is shaded; inside it the shadow is clear (the
        // section starts zeroed), which keeps a 200 % window's shadow to a few milliseconds.
        for (int y = 0; y < height; ++y) {
            int dy = std::max({top - y, 0, y - (bottom - 1)});
            std::uint32_t* row = px + static_cast<std::size_t>(y) * width;
            if (dy > 0) {
                for (int x = 0; x < width; ++x) row[x] = shade(std::max({left - x, 0, x - (right - 1)}), dy);
                continue;
            }
            for (int x = 0; x < std::min(left, width); ++x) row[x] = shade(left - x, 0);
            for (int x = std::max(right, 0); x < width; ++x) row[x] = shade(x - (right - 1), 0);
        }
        frame.PresentLayered(hwnd_, nullptr);
    }
    rendered_ = SIZE{width, height};
}

void ShadowWindow::Update(HWND behind, const RECT& rc, int scalePercent, bool visible) {
    if (!visible) {
        if (hwnd_) ShowWindow(hwnd_, SW_HIDE);
        return;
    }
    if (!hwnd_ && !Create()) return;
    int margin = ScaleValue(kShadowMargin, scalePercent);
    // With a margin of 24, a 400 by 300 window needs a shadow of 448 by 348.
    int width = rc.right - rc.left + 2 * margin, height = rc.bottom - rc.top + 2 * margin;
    if (rendered_.cx != width || rendered_.cy != height) Render(width, height, margin);
    SetWindowPos(hwnd_, behind, rc.left - margin, rc.top - margin, width, height, SWP_NOACTIVATE | SWP_SHOWWINDOW);
}

}  // namespace toolkit
