// Drawing primitives the controls share: skin images with source cells and destinations,
// borders with per-side widths and rounded corners, the keyboard focus mark.
#pragma once

#include <windows.h>

#include <cstdint>

#include "toolkit/frame_pixels.h"
#include "toolkit/gdiplus_include.h"
#include "toolkit/skin_values.h"

namespace toolkit {

class ImageCache;

void AddRoundRect(Gdiplus::GraphicsPath& path, const RECT& rc, int ellipseWidth, int ellipseHeight);
// Draws an image value into rc (the control's rectangle) at a scale; nothing when the file
// is missing. Returns whether something was drawn. With the frame's pixels, an image drawn at
// its own size is blended into them directly: GDI+ samples every pixel of a drawn image
// through its general path, which makes a full-window background cost tens of milliseconds.
bool DrawSkinImage(Gdiplus::Graphics& g, ImageCache& images, const ImageSpec& image, const RECT& rc, int scalePercent,
                   const FramePixels* frame = nullptr);
// A border inside rc with the given side widths and corner ellipse.
void DrawBorder(Gdiplus::Graphics& g, const RECT& rc, const RECT& widths, int ellipseWidth, int ellipseHeight,
                std::uint32_t argb);
// The focus mark: a dotted rectangle just inside rc.
constexpr std::uint32_t kFocusMarkColour = 0xFF202020;
void DrawFocusMark(Gdiplus::Graphics& g, const RECT& rc, int scalePercent, std::uint32_t argb = kFocusMarkColour);
// A plain rectangle filled, and framed by a line of the given width inside it (high contrast).
void DrawFramedBox(Gdiplus::Graphics& g, const RECT& rc, int lineWidth, std::uint32_t fill, std::uint32_t line);

}  // namespace toolkit
