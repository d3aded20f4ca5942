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

struct LoadedImage {
    std::vector<std::uint32_t> pixels;        // premultiplied BGRA, width x height
    int width = 0, height = 0;
    std::unique_ptr<Gdiplus::Bitmap> bitmap;  // over pixels, 32-bit premultiplied ARGB
    bool scaled = false;                      // drawn for the scale (a variant or an SVG)
    std::string entry;                        // the package entry it came from
};

class ImageCache {
public:
    // Largest image accepted, in pixels on a side after scaling.
    static constexpr int kMaxImageSide = 8192;

    explicit ImageCache(std::shared_ptr<const SkinPackage> package);
    ~ImageCache();

    // Null when the file is missing or does not decode (a debug line says which, once).
    const LoadedImage* Get(const std::wstring& file, int scalePercent);
    std::size_t LoadedCount() const { return cache_.size(); }

private:
    std::unique_ptr<LoadedImage> Load(const std::string& path, int scalePercent);
    std::shared_ptr<const SkinPackage> package_;
    std::map<std::pair<std::wstring, int>, std::unique_ptr<LoadedImage>> cache_;
};

// Rasterises SVG text at scale/100 of its own size into premultiplied pixels. False, with a
// reason, for text that is not SVG or whose size is empty, negative or absurd.
bool RasteriseSvg(const std::uint8_t* data, std::size_t size, int scalePercent, PixelImage& out, std::wstring* error);
// Decodes PNG, JPEG, BMP or GIF bytes into premultiplied pixels. False, with a reason, for
// bytes that do not decode, whose size is empty or absurd, or that are cut short.
bool DecodeBitmap(const std::uint8_t* data, std::size_t size, PixelImage& out, std::wstring* error);

}  // namespace toolkit
