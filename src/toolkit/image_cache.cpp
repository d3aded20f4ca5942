// Loading skin images: variants by scale, SVG through nanosvg, bitmaps through GDI+.
#include "toolkit/image_cache.h"

#include <shlwapi.h>

#include <cmath>
#include <cstring>
#include <vector>

#include <nanosvg/nanosvg.h>
#include <nanosvg/nanosvgrast.h>

#include "platform/debug_output.h"
#include "platform/text.h"

namespace toolkit {
namespace {

bool EndsWithNoCase(const std::string& s, const char* suffix) {
    std::size_t n = std::strlen(suffix);
    if (s.size() < n) return false;
    for (std::size_t i = 0; i < n; ++i)
        if (std::tolower(static_cast<unsigned char>(s[s.size() - n + i])) != suffix[i]) return false;
    return true;
}

// "Image/A.png" at 125 -> "Image/A@125.png".
std::string VariantName(const std::string& path, int scalePercent) {
    std::size_t slash = path.find_last_of('/');
    std::size_t dot = path.find_last_of('.');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) dot = path.size();
    return path.substr(0, dot) + "@" + std::to_string(scalePercent) + path.substr(dot);
}

// A premultiplied bitmap that owns its pixels (GDI+ copies them in this constructor form).
std::unique_ptr<Gdiplus::Bitmap> NewBitmap(int w, int h) {
    auto bmp = std::make_unique<Gdiplus::Bitmap>(w, h, PixelFormat32bppPARGB);
    if (bmp->GetLastStatus() != Gdiplus::Ok) return nullptr;
    return bmp;
}

}  // namespace

std::unique_ptr<Gdiplus::Bitmap> RasteriseSvg(const std::uint8_t* data, std::size_t size, int scalePercent,
                                              std::wstring* error) {
    // nanosvg parses in place and needs a terminated copy.
    std::vector<char> text(data, data + size);
    text.push_back('\0');
    NSVGimage* image = nsvgParse(text.data(), "px", 96.0f);
    if (!image) { if (error) *error = L"is not SVG"; return nullptr; }
    float scale = static_cast<float>(scalePercent) / 100.0f;
    float fw = image->width * scale, fh = image->height * scale;
    // NaN fails both comparisons, so it is refused with the rest.
    if (!(fw >= 1.0f && fh >= 1.0f && fw <= ImageCache::kMaxImageSide && fh <= ImageCache::kMaxImageSide)) {
        nsvgDelete(image);
        if (error) *error = L"has an empty, negative or absurd size";
        return nullptr;
    }
    int w = static_cast<int>(std::lround(fw)), h = static_cast<int>(std::lround(fh));
    std::vector<unsigned char> rgba(static_cast<std::size_t>(w) * h * 4);
    NSVGrasterizer* rast = nsvgCreateRasterizer();
    if (!rast) { nsvgDelete(image); if (error) *error = L"cannot be rasterised"; return nullptr; }
    nsvgRasterize(rast, image, 0, 0, scale, rgba.data(), w, h, w * 4);
    nsvgDeleteRasterizer(rast);
    nsvgDelete(image);

    auto bmp = NewBitmap(w, h);
    if (!bmp) { if (error) *error = L"is too large to hold"; return nullptr; }
    Gdiplus::Rect all(0, 0, w, h);
    Gdiplus::BitmapData bits;
    if (bmp->LockBits(&all, Gdiplus::ImageLockModeWrite, PixelFormat32bppPARGB, &bits) != Gdiplus::Ok) {
        if (error) *error = L"cannot be rasterised";
        return nullptr;
    }
    // nanosvg writes straight RGBA; GDI+ wants premultiplied BGRA.
    for (int y = 0; y < h; ++y) {
        auto* row = reinterpret_cast<std::uint32_t*>(static_cast<std::uint8_t*>(bits.Scan0) + y * bits.Stride);
        const unsigned char* src = rgba.data() + static_cast<std::size_t>(y) * w * 4;
        for (int x = 0; x < w; ++x, src += 4) {
            unsigned a = src[3];
            unsigned r = (src[0] * a + 127) / 255, g = (src[1] * a + 127) / 255, b = (src[2] * a + 127) / 255;
            row[x] = a << 24 | r << 16 | g << 8 | b;
        }
    }
    bmp->UnlockBits(&bits);
    return bmp;
}

std::unique_ptr<Gdiplus::Bitmap> DecodeBitmap(const std::uint8_t* data, std::size_t size, std::wstring* error) {
    if (size == 0 || size > 0x7FFFFFFF) { if (error) *error = L"is empty"; return nullptr; }
    IStream* stream = SHCreateMemStream(data, static_cast<UINT>(size));
    if (!stream) { if (error) *error = L"cannot be read"; return nullptr; }
    std::unique_ptr<Gdiplus::Bitmap> decoded(Gdiplus::Bitmap::FromStream(stream));
    std::unique_ptr<Gdiplus::Bitmap> result;
    if (!decoded || decoded->GetLastStatus() != Gdiplus::Ok) {
        if (error) *error = L"does not decode";
    } else {
        int w = static_cast<int>(decoded->GetWidth()), h = static_cast<int>(decoded->GetHeight());
        if (w < 1 || h < 1 || w > ImageCache::kMaxImageSide || h > ImageCache::kMaxImageSide) {
            if (error) *error = L"has an empty or absurd size";
        } else if ((result = NewBitmap(w, h))) {
            // Drawn into a bitmap of our own so the stream can go and drawing needs no conversion.
            Gdiplus::Graphics g(result.get());
            g.SetCompositingMode(Gdiplus::CompositingModeSourceCopy);
            g.DrawImage(decoded.get(), Gdiplus::Rect(0, 0, w, h), 0, 0, w, h, Gdiplus::UnitPixel);
        } else if (error) {
            *error = L"is too large to hold";
        }
    }
    decoded.reset();
    stream->Release();
    return result;
}

ImageCache::ImageCache(std::shared_ptr<const SkinPackage> package) : package_(std::move(package)) {}
ImageCache::~ImageCache() = default;

const LoadedImage* ImageCache::Get(const std::wstring& file, int scalePercent) {
    auto key = std::make_pair(file, scalePercent);
    auto it = cache_.find(key);
    if (it == cache_.end()) it = cache_.emplace(key, Load(platform::WideToUtf8(file), scalePercent)).first;
    return it->second && it->second->bitmap ? it->second.get() : nullptr;
}

std::unique_ptr<LoadedImage> ImageCache::Load(const std::string& path, int scalePercent) {
    if (!package_) return nullptr;
    auto image = std::make_unique<LoadedImage>();
    std::vector<std::uint8_t> bytes;
    std::wstring why;
    if (EndsWithNoCase(path, ".svg")) {
        image->entry = path;
        if (package_->Read(path, bytes, &why)) image->bitmap = RasteriseSvg(bytes.data(), bytes.size(), scalePercent, &why);
        image->scaled = true;
    } else {
        std::string variant = VariantName(path, scalePercent);
        if (scalePercent != 100 && package_->Contains(variant)) {
            image->entry = variant;
            image->scaled = true;
        } else {
            image->entry = path;
        }
        if (package_->Read(image->entry, bytes, &why)) image->bitmap = DecodeBitmap(bytes.data(), bytes.size(), &why);
    }
    if (!image->bitmap) {
        // Read() names the entry in its reason; the decoders do not.
        if (why.rfind(L"\"", 0) != 0) why = L"\"" + platform::Utf8ToWide(image->entry) + L"\" " + why;
        platform::DebugLine(L"image not drawn: %s\r\n", why.c_str());
        return nullptr;
    }
    return image;
}

}  // namespace toolkit
