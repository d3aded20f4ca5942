// Loading skin images: variants by scale, SVG through nanosvg, PNG through libspng, other
// bitmaps (JPEG, BMP, GIF) through GDI+.
#include "toolkit/image_cache.h"

#include <shlwapi.h>

#include <array>
#include <cmath>
#include <cstring>
#include <vector>

#include <nanosvg/nanosvg.h>
#include <nanosvg/nanosvgrast.h>
#include <spng.h>

#include "platform/com_support.h"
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

// Pixels of w x h (zeroed) and a GDI+ bitmap over them. False when they cannot be had.
bool AllocatePixels(int w, int h, PixelImage& out) {
    out.bitmap.reset();
    out.pixels.assign(static_cast<std::size_t>(w) * static_cast<std::size_t>(h), 0);
    out.width = w;
    out.height = h;
    out.bitmap = std::make_unique<Gdiplus::Bitmap>(w, h, w * 4, PixelFormat32bppPARGB,
                                                   reinterpret_cast<BYTE*>(out.pixels.data()));
    if (out.bitmap->GetLastStatus() == Gdiplus::Ok) return true;
    out.bitmap.reset();
    out.pixels.clear();
    return false;
}

// Straight RGBA bytes into premultiplied BGRA pixels; src may be the pixels' own memory.
void PremultiplyRgba(const unsigned char* src, std::uint32_t* pixels, std::size_t count) {
    for (std::size_t i = 0; i < count; ++i, src += 4) {
        unsigned a = src[3], r = src[0], g = src[1], b = src[2];
        if (a != 255) r = (r * a + 127) / 255, g = (g * a + 127) / 255, b = (b * a + 127) / 255;  // most are opaque
        pixels[i] = a << 24 | r << 16 | g << 8 | b;
    }
}

const unsigned char kPngSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};

// libspng keeps the ancillary chunks it reads (text, ICC profile, compressed ones inflated);
// these caps bound what it holds of them, and a file past them is refused. Pixel data is
// not counted: it goes straight into the image.
constexpr std::size_t kMaxPngChunk = 4u << 20;
constexpr std::size_t kMaxPngChunkCache = 16u << 20;
// Deflate cannot expand its input more than 1032 times, so a file smaller than its filtered
// rows divided by that is cut short, whatever its header says: refused before any pixels
// are allocated for it.
constexpr std::uint64_t kMaxDeflateRatio = 1032;

struct SpngContextFree {
    void operator()(spng_ctx* ctx) const { spng_ctx_free(ctx); }
};

// A palette image, the usual form of a flat skin picture: its rows of indices go through a
// table of premultiplied pixels, one lookup a pixel, where expanding to RGBA and then
// premultiplying would take two passes over four times the bytes.
int DecodeIndexedRows(spng_ctx* ctx, PixelImage& out) {
    spng_plte palette{};
    int rc = spng_get_plte(ctx, &palette);
    if (rc) return rc;
    spng_trns trns{};
    if (spng_get_trns(ctx, &trns) != 0) trns.n_type3_entries = 0;
    // Indices past the palette are an error the decoder does not check: they come out clear.
    std::uint32_t table[256] = {};
    for (std::uint32_t i = 0; i < palette.n_entries && i < 256; ++i) {
        const spng_plte_entry& e = palette.entries[i];
        const unsigned char rgba[4] = {e.red, e.green, e.blue,
                                       static_cast<unsigned char>(i < trns.n_type3_entries ? trns.type3_alpha[i] : 255)};
        PremultiplyRgba(rgba, &table[i], 1);
    }
    rc = spng_decode_image(ctx, nullptr, 0, SPNG_FMT_PNG, SPNG_DECODE_PROGRESSIVE);
    if (rc) return rc;
    std::vector<std::uint8_t> row(static_cast<std::size_t>(out.width));
    for (int y = 0; y < out.height; ++y) {
        rc = spng_decode_row(ctx, row.data(), row.size());
        if (rc != 0 && !(rc == SPNG_EOI && y == out.height - 1)) return rc;
        std::uint32_t* to = out.pixels.data() + static_cast<std::size_t>(y) * out.width;
        for (int x = 0; x < out.width; ++x) to[x] = table[row[x]];
    }
    return 0;
}

bool DecodePng(const std::uint8_t* data, std::size_t size, PixelImage& out, std::wstring* error) {
    auto fail = [&](const wchar_t* why, int code) {
        if (error) {
            *error = why;
            if (code) *error += L" (" + platform::Utf8ToWide(spng_strerror(code)) + L")";
        }
        out.bitmap.reset();
        out.pixels.clear();
        return false;
    };
    std::unique_ptr<spng_ctx, SpngContextFree> ctx(spng_ctx_new(0));
    if (!ctx) return fail(L"cannot be read", 0);
    spng_set_image_limits(ctx.get(), ImageCache::kMaxImageSide, ImageCache::kMaxImageSide);
    spng_set_chunk_limits(ctx.get(), kMaxPngChunk, kMaxPngChunkCache);
    spng_set_png_buffer(ctx.get(), data, size);
    spng_ihdr ihdr{};
    int rc = spng_get_ihdr(ctx.get(), &ihdr);
    if (rc == SPNG_EUSER_WIDTH || rc == SPNG_EUSER_HEIGHT || rc == SPNG_EWIDTH || rc == SPNG_EHEIGHT)
        return fail(L"has an empty or absurd size", 0);
    if (rc) return fail(L"does not decode", rc);
    // Samples a pixel by colour type (checked above): grey, -, RGB, palette, grey+alpha, -, RGBA.
    static const int kChannels[7] = {1, 0, 3, 1, 2, 0, 4};
    std::uint64_t rowBits = static_cast<std::uint64_t>(ihdr.width) * kChannels[ihdr.color_type % 7] * ihdr.bit_depth;
    std::uint64_t rowBytes = (rowBits + 7) / 8;
    if ((rowBytes + 1) * ihdr.height > static_cast<std::uint64_t>(size) * kMaxDeflateRatio)
        return fail(L"is cut short", 0);
    std::size_t length = 0;
    rc = spng_decoded_image_size(ctx.get(), SPNG_FMT_RGBA8, &length);
    if (rc) return fail(L"does not decode", rc);
    int w = static_cast<int>(ihdr.width), h = static_cast<int>(ihdr.height);
    if (length != static_cast<std::size_t>(w) * static_cast<std::size_t>(h) * 4) return fail(L"does not decode", 0);
    if (!AllocatePixels(w, h, out)) return fail(L"is too large to hold", 0);
    if (ihdr.color_type == SPNG_COLOR_TYPE_INDEXED && ihdr.bit_depth == 8 && ihdr.interlace_method == SPNG_INTERLACE_NONE) {
        rc = DecodeIndexedRows(ctx.get(), out);
    } else {
        // Decoded straight into the pixels, then premultiplied in place: no second buffer.
        auto* bytes = reinterpret_cast<unsigned char*>(out.pixels.data());
        rc = spng_decode_image(ctx.get(), bytes, length, SPNG_FMT_RGBA8, SPNG_DECODE_TRNS);
        if (!rc) PremultiplyRgba(bytes, out.pixels.data(), out.pixels.size());
    }
    // The image ends before the last pixel chunk's CRC is read: the chunks up to IEND are
    // read too, so a damaged file is refused, not drawn.
    if (!rc) rc = spng_decode_chunks(ctx.get());
    if (rc) return fail(L"does not decode", rc);
    return true;
}

struct SvgDelete {
    void operator()(NSVGimage* image) const { nsvgDelete(image); }
};
using SvgShapes = std::unique_ptr<NSVGimage, SvgDelete>;

SvgShapes ParseSvg(const std::vector<std::uint8_t>& bytes, std::wstring* error) {
    // nanosvg parses in place and needs a terminated copy.
    std::vector<char> text(bytes.begin(), bytes.end());
    text.push_back('\0');
    SvgShapes image(nsvgParse(text.data(), "px", 96.0f));
    if (!image && error) *error = L"is not SVG";
    return image;
}

// The picture's size at the scale; false for one that is empty, negative or absurd.
bool SvgExtent(const NSVGimage& image, int scalePercent, ImageExtent& out) {
    float scale = static_cast<float>(scalePercent) / 100.0f;
    float fw = image.width * scale, fh = image.height * scale;
    // NaN fails both comparisons, so it is refused with the rest.
    if (!(fw >= 1.0f && fh >= 1.0f && fw <= ImageCache::kMaxImageSide && fh <= ImageCache::kMaxImageSide)) return false;
    out.width = static_cast<int>(std::lround(fw));
    out.height = static_cast<int>(std::lround(fh));
    out.scaled = true;
    return true;
}

// Rasterises the part (in pixels of the picture at the scale) alone: the shapes are moved so
// that the part's corner lies at the origin, and only its pixels are drawn.
bool RasteriseSvgPart(const NSVGimage& image, int scalePercent, const RECT& part, PixelImage& out, std::wstring* error) {
    int w = part.right - part.left, h = part.bottom - part.top;
    std::vector<unsigned char> rgba(static_cast<std::size_t>(w) * h * 4);
    NSVGrasterizer* rast = nsvgCreateRasterizer();
    if (!rast) { if (error) *error = L"cannot be rasterised"; return false; }
    nsvgRasterize(rast, const_cast<NSVGimage*>(&image), static_cast<float>(-part.left), static_cast<float>(-part.top),
                  static_cast<float>(scalePercent) / 100.0f, rgba.data(), w, h, w * 4);
    nsvgDeleteRasterizer(rast);
    if (!AllocatePixels(w, h, out)) { if (error) *error = L"is too large to hold"; return false; }
    // nanosvg writes straight RGBA; GDI+ wants premultiplied BGRA.
    PremultiplyRgba(rgba.data(), out.pixels.data(), out.pixels.size());
    return true;
}

void DebugNotDrawn(const std::string& entry, std::wstring why) {
    // Read() names the entry in its reason; the decoders do not.
    if (why.rfind(L"\"", 0) != 0) why = L"\"" + platform::Utf8ToWide(entry) + L"\" " + why;
    platform::DebugLine(L"image not drawn: %s\r\n", why.c_str());
}

}  // namespace

bool DecodeBitmap(const std::uint8_t* data, std::size_t size, PixelImage& out, std::wstring* error) {
    if (size == 0 || size > 0x7FFFFFFF) { if (error) *error = L"is empty"; return false; }
    // PNG, the skin's usual format, goes through libspng: GDI+ would load the imaging
    // component libraries for it, the largest cost of the first frame.
    if (size >= sizeof kPngSignature && std::memcmp(data, kPngSignature, sizeof kPngSignature) == 0)
        return DecodePng(data, size, out, error);
    platform::ComRef<IStream> stream(SHCreateMemStream(data, static_cast<UINT>(size)));
    if (!stream) { if (error) *error = L"cannot be read"; return false; }
    bool ok = false;
    {
        std::unique_ptr<Gdiplus::Bitmap> decoded(Gdiplus::Bitmap::FromStream(stream.get()));
        if (!decoded || decoded->GetLastStatus() != Gdiplus::Ok) {
            if (error) *error = L"does not decode";
        } else {
            int w = static_cast<int>(decoded->GetWidth()), h = static_cast<int>(decoded->GetHeight());
            if (w < 1 || h < 1 || w > ImageCache::kMaxImageSide || h > ImageCache::kMaxImageSide) {
                if (error) *error = L"has an empty or absurd size";
            } else if (!AllocatePixels(w, h, out)) {
                if (error) *error = L"is too large to hold";
            } else {
                // The decoder converts straight into our premultiplied pixels: no drawing pass.
                Gdiplus::Rect all(0, 0, w, h);
                Gdiplus::BitmapData into{};
                into.Width = static_cast<UINT>(w);
                into.Height = static_cast<UINT>(h);
                into.Stride = w * 4;
                into.PixelFormat = PixelFormat32bppPARGB;
                into.Scan0 = out.pixels.data();
                ok = decoded->LockBits(&all, Gdiplus::ImageLockModeRead | Gdiplus::ImageLockModeUserInputBuf,
                                       PixelFormat32bppPARGB, &into) == Gdiplus::Ok;
                if (ok) decoded->UnlockBits(&into);
                else if (error) *error = L"does not decode";
            }
        }
    }
    if (!ok) {
        out.bitmap.reset();
        out.pixels.clear();
    }
    return ok;
}

// One picture at one scale: a bitmap decoded whole, or an SVG's shapes, drawn whole or by
// parts when asked.
struct ImageCache::Picture {
    std::string entry;
    ImageExtent extent;
    std::unique_ptr<LoadedImage> whole;  // a bitmap's pixels; an SVG's once asked for whole
    SvgShapes svg;
    std::map<std::array<LONG, 4>, std::unique_ptr<LoadedImage>> parts;
};

ImageCache::ImageCache(std::shared_ptr<const SkinPackage> package) : package_(std::move(package)) {}
ImageCache::~ImageCache() = default;

ImageCache::Picture* ImageCache::Find(const std::wstring& file, int scalePercent) {
    auto key = std::make_pair(file, scalePercent);
    auto it = cache_.find(key);
    if (it == cache_.end()) it = cache_.emplace(key, Load(platform::WideToUtf8(file), scalePercent)).first;
    return it->second.get();
}

const ImageExtent* ImageCache::Extent(const std::wstring& file, int scalePercent) {
    Picture* picture = Find(file, scalePercent);
    return picture ? &picture->extent : nullptr;
}

namespace {

// A part of an SVG picture as a cached image; one without pixels when it cannot be drawn
// (a debug line says why), so that it is not tried again on every frame.
std::unique_ptr<LoadedImage> RasterisedPart(const NSVGimage& svg, const std::string& entry, int scalePercent,
                                            const RECT& part) {
    auto image = std::make_unique<LoadedImage>();
    std::wstring why;
    if (!RasteriseSvgPart(svg, scalePercent, part, *image, &why)) DebugNotDrawn(entry, why);
    image->origin = POINT{part.left, part.top};
    image->scaled = true;
    image->entry = entry;
    return image;
}

}  // namespace

const LoadedImage* ImageCache::Get(const std::wstring& file, int scalePercent) {
    Picture* picture = Find(file, scalePercent);
    if (!picture) return nullptr;
    // Only an SVG comes here without its pixels.
    if (!picture->whole)
        picture->whole = RasterisedPart(*picture->svg, picture->entry, scalePercent,
                                        RECT{0, 0, picture->extent.width, picture->extent.height});
    return picture->whole->bitmap ? picture->whole.get() : nullptr;
}

const LoadedImage* ImageCache::GetPart(const std::wstring& file, int scalePercent, const RECT& part) {
    Picture* picture = Find(file, scalePercent);
    if (!picture) return nullptr;
    RECT all{0, 0, picture->extent.width, picture->extent.height};
    if (!picture->svg || picture->whole || EqualRect(&part, &all)) return Get(file, scalePercent);
    RECT inside{};
    if (!IntersectRect(&inside, &part, &all)) return nullptr;
    auto& slot = picture->parts[{inside.left, inside.top, inside.right, inside.bottom}];
    if (!slot) slot = RasterisedPart(*picture->svg, picture->entry, scalePercent, inside);
    return slot->bitmap ? slot.get() : nullptr;
}

std::unique_ptr<ImageCache::Picture> ImageCache::Load(const std::string& path, int scalePercent) {
    if (!package_) return nullptr;
    auto picture = std::make_unique<Picture>();
    std::vector<std::uint8_t> bytes;
    std::wstring why;
    if (EndsWithNoCase(path, ".svg")) {
        picture->entry = path;
        if (package_->Read(path, bytes, &why)) {
            picture->svg = ParseSvg(bytes, &why);
            if (picture->svg && SvgExtent(*picture->svg, scalePercent, picture->extent)) return picture;
            if (picture->svg) why = L"has an empty, negative or absurd size";
        }
        DebugNotDrawn(picture->entry, why);
        return nullptr;
    }
    auto image = std::make_unique<LoadedImage>();
    std::string variant = VariantName(path, scalePercent);
    if (scalePercent != 100 && package_->Contains(variant)) {
        image->entry = variant;
        image->scaled = true;
    } else {
        image->entry = path;
    }
    if (package_->Read(image->entry, bytes, &why)) DecodeBitmap(bytes.data(), bytes.size(), *image, &why);
    if (!image->bitmap) {
        DebugNotDrawn(image->entry, why);
        return nullptr;
    }
    picture->entry = image->entry;
    picture->extent = ImageExtent{image->width, image->height, image->scaled};
    picture->whole = std::move(image);
    return picture;
}

}  // namespace toolkit
