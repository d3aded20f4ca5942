// The off-screen frame: making the DIB section and handing it to the screen.
#include "toolkit/layered_frame.h"

namespace toolkit {

void LayeredFrame::Release() {
    selection_.reset();
    dc_.reset();
    bitmap_.reset();
    pixels_ = nullptr;
    size_ = SIZE{};
}

bool LayeredFrame::Ensure(SIZE want) {
    if (dc_ && want.cx == size_.cx && want.cy == size_.cy) return true;
    Release();
    if (want.cx <= 0 || want.cy <= 0) return false;
    BITMAPINFO bi{};
    bi.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    bi.bmiHeader.biWidth = want.cx;
    bi.bmiHeader.biHeight = -want.cy;  // top-down
    bi.bmiHeader.biPlanes = 1;
    bi.bmiHeader.biBitCount = 32;
    bi.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    bitmap_.reset(CreateDIBSection(nullptr, &bi, DIB_RGB_COLORS, &bits, nullptr, 0));
    if (!bitmap_ || !bits) {
        bitmap_.reset();
        return false;
    }
    dc_.reset(CreateCompatibleDC(nullptr));
    selection_ = platform::SelectedObject(dc_.get(), bitmap_.get());
    if (!selection_) {
        Release();
        return false;
    }
    pixels_ = static_cast<std::uint32_t*>(bits);
    size_ = want;
    return true;
}

void LayeredFrame::PresentLayered(HWND window, const POINT* topLeft) const {
    if (!dc_) return;
    POINT dst = topLeft ? *topLeft : POINT{}, src{0, 0};
    SIZE size = size_;
    BLENDFUNCTION blend{AC_SRC_OVER, 0, 255, AC_SRC_ALPHA};
    platform::WindowDC screen(nullptr);
    UpdateLayeredWindow(window, screen.get(), topLeft ? &dst : nullptr, &size, dc_.get(), &src, 0, &blend, ULW_ALPHA);
}

void LayeredFrame::PresentOpaque(HWND window) const {
    if (!dc_) return;
    platform::WindowDC dc(window);
    BitBlt(dc.get(), 0, 0, size_.cx, size_.cy, dc_.get(), 0, 0, SRCCOPY);
}

}  // namespace toolkit
