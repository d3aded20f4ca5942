// The value syntax of skin attributes: integers, booleans, ARGB colours, rectangles, sizes
// and image values. Every parser accepts only well-formed text and clamps magnitudes, so
// absurd numbers in a skin (10^9, negative sizes) cannot overflow later arithmetic.
#pragma once

#include <windows.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace toolkit {

// Coordinates and sizes in a skin are kept within this range (in pixels at 100 %).
constexpr int kMaxSkinCoordinate = 16384;

// Element, attribute and keyword names in a skin are matched without regard to case.
bool EqualsNoCase(std::wstring_view a, std::wstring_view b);

std::optional<int> ParseInt(std::wstring_view text);                // clamped to the range above
std::optional<bool> ParseBool(std::wstring_view text);              // "true" / "false"
// "#AARRGGBB" or "0xAARRGGBB"; an empty value means "no colour" (returns 0, alpha 0).
std::optional<std::uint32_t> ParseColor(std::wstring_view text);
std::optional<RECT> ParseRect(std::wstring_view text);              // "l,t,r,b"
std::optional<SIZE> ParseSize(std::wstring_view text);              // "w,h"

// An image value: a bare package path, or key='value' pairs.
struct ImageSpec {
    std::wstring file;
    std::optional<RECT> source;           // sub-rectangle in image pixels at 100 %
    std::optional<RECT> source125, source150, source175, source200;  // replacements at a scale
    std::optional<RECT> dest;             // inside the control, at 100 %
    std::optional<RECT> dest125, dest150, dest175, dest200;
    std::optional<RECT> corner;           // nine-patch margins (accepted, drawn stretched)
    std::uint32_t mask = 0;               // colour drawn transparent (0: none)
    int fade = 255;                       // 0..255 opacity
    bool xtiled = false, ytiled = false;
    bool hole = false;

    bool empty() const { return file.empty(); }
    // The source rectangle to use at a scale in percent, already in pixels of the image as
    // rasterised or loaded for that scale; null when the whole image is drawn.
    std::optional<RECT> SourceAt(int scalePercent, bool imageIsScaled) const;
    std::optional<RECT> DestAt(int scalePercent) const;
};

// False when the value is malformed (a key without a quoted value, an unknown scale suffix
// is ignored, not malformed). Unknown keys (hsl, res, restype) are accepted and ignored.
bool ParseImageSpec(std::wstring_view text, ImageSpec& spec);

// Pixels at a scale: round(value * percent / 100), halves away from zero.
int ScaleValue(int value, int scalePercent);
RECT ScaleRect(const RECT& r, int scalePercent);

}  // namespace toolkit
