// The off-screen frame a window is drawn into (a top-down 32-bit DIB section selected into a
// memory context) and its presentation: to a layered window with per-pixel alpha, or copied
// onto an ordinary window's client area. The skinned window and its shadow both draw here.
#pragma once

#include <windows.h>

#include <cstdint>

#include "platform/gdi_owners.h"

namespace toolkit {

class LayeredFrame {
public:
    LayeredFrame() = default;
    LayeredFrame(const LayeredFrame&) = delete;
    LayeredFrame& operator=(const LayeredFrame&) = delete;

    // Makes the frame this size (pixels kept when it already is; a new frame starts zeroed).
    // False for an empty size or when the bitmap cannot be made.
    bool Ensure(SIZE size);
    void Release();

    // Premultiplied BGRA, top-down, Size().cx per row; null until Ensure succeeds.
    std::uint32_t* Pixels() const { return pixels_; }
    SIZE Size() const { return size_; }

    // Hands the frame to a layered window, which takes the frame's size; at topLeft (screen
    // pixels) or, when null, where the window is.
    void PresentLayered(HWND window, const POINT* topLeft) const;
    // Copies the frame onto an ordinary window's client area.
    void PresentOpaque(HWND window) const;

private:
    // Declared in release order, last first: the selection goes, then the context, then the bitmap.
    platform::UniqueBitmap bitmap_;
    platform::UniqueDC dc_;
    platform::SelectedObject selection_;
    std::uint32_t* pixels_ = nullptr;
    SIZE size_{};
};

}  // namespace toolkit
