// Images of the skin package, loaded when first drawn and kept per scale: a bitmap from its
// "@S" variant when the package has one (else the unscaled file), an SVG rasterised at the
// scale. Missing or undecodable images are remembered as missing and draw nothing.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "toolkit/gdiplus_include.h"
#include "toolkit/skin_package.h"

namespace toolkit {

// A decoded image: premultiplied BGRA pixels, top-down, that the cache owns, and a GDI+
// bitmap over the same memory for drawing that scales or blends.
struct PixelImage {
    std::vector<std::uint32_t> pixels;
    int width = 0, height = 0;
    std::unique_ptr<Gdiplus::Bitmap> bitmap;  // declared last: goes before its pixels
};

// A decoded image as the cache keeps it: its pixels, and what part of which entry they are.
struct LoadedImage : PixelImage {
    POINT origin{0, 0};                       // where these pixels lie in the whole picture
    bool scaled = false;                      // drawn for the scale (a variant or an SVG)
    std::string entry;                        // the package entry it came from
};

// A picture's size at a scale, known before any of it is drawn.
struct ImageExtent {
    int width = 0, height = 0;
    bool scaled = false;  // drawn for the scale (a variant or an SVG)
};

class ImageCache {
public:
    // Largest image accepted, in pixels on a side after scaling.
    static constexpr int kMaxImageSide = 8192;

    explicit ImageCache(std::shared_ptr<const SkinPackage> package);
    ~ImageCache();

    // Each of these gives null when the file is missing or does not decode (a debug line
    // says which, once). The picture's size at the scale:
    const ImageExtent* Extent(const std::wstring& file, int scalePercent);
    // The whole picture at the scale.
    const LoadedImage* Get(const std::wstring& file, int scalePercent);
    // Pixels that hold `part`, a rectangle of the picture at the scale (their origin says
    // where they lie): a bitmap whole, an SVG's part alone. Skin SVGs are sprites of state
    // cells and a window draws one cell of each; rasterising the whole sprite cost several
    // times as much, at 200 % about as much as the rest of the first frame's drawing.
    const LoadedImage* GetPart(const std::wstring& file, int scalePercent, const RECT& part);
    std::size_t LoadedCount() const { return cache_.size(); }

private:
    struct Picture;
    Picture* Find(const std::wstring& file, int scalePercent);
    std::unique_ptr<Picture> Load(const std::string& path, int scalePercent);
    std::shared_ptr<const SkinPackage> package_;
    std::map<std::pair<std::wstring, int>, std::unique_ptr<Picture>> cache_;
};

// Decodes PNG, JPEG, BMP or GIF bytes into premultiplied pixels. False, with a reason, for
// bytes that do not decode, whose size is empty or absurd, or that are cut short.
bool DecodeBitmap(const std::uint8_t* data, std::size_t size, PixelImage& out, std::wstring* error);

}  // namespace toolkit
