// Loading skin images: variants by scale, SVG through nanosvg, PNG through libspng, other
// bitmaps (JPEG, BMP, GIF) through GDI+.
#include "toolkit/image_cache.h"

#include <shlwapi.h>

#include <cmath>
#include <cstring>
#include <vector>

#include <nanosvg/nanosvg.h>
#include <nanosvg/nanosvgrast.h>
#include <spng.h>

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

}  // namespace

bool RasteriseSvg(const std::uint8_t* data, std::size_t size, int scalePercent, PixelImage& out, std::wstring* error) {
    // nanosvg parses in place and needs a terminated copy.
    std::vector<char> text(data, data + size);
    text.push_back('\0');
    NSVGimage* image = nsvgParse(text.data(), "px", 96.0f);
    if (!image) { if (error) *error = L"is not SVG"; return false; }
    float scale = static_cast<float>(scalePercent) / 100.0f;
    float fw = image->width * scale, fh = image->height * scale;
    // NaN fails both comparisons, so it is refused with the rest.
    if (!(fw >= 1.0f && fh >= 1.0f && fw <= ImageCache::kMaxImageSide && fh <= ImageCache::kMaxImageSide)) {
        nsvgDelete(image);
        if (error) *error = L"has an empty, negative or absurd size";
        return false;
    }
    int w = static_cast<int>(std::lround(fw)), h = static_cast<int>(std::lround(fh));
    std::vector<unsigned char> rgba(static_cast<std::size_t>(w) * h * 4);
    NSVGrasterizer* rast = nsvgCreateRasterizer();
    if (!rast) { nsvgDelete(image); if (error) *error = L"cannot be rasterised"; return false; }
    nsvgRasterize(rast, image, 0, 0, scale, rgba.data(), w, h, w * 4);
    nsvgDeleteRasterizer(rast);
    nsvgDelete(image);

    if (!AllocatePixels(w, h, out)) { if (error) *error = L"is too large to hold"; return false; }
    // nanosvg writes straight RGBA; GDI+ wants premultiplied BGRA.
    PremultiplyRgba(rgba.data(), out.pixels.data(), out.pixels.size());
    return true;
}

bool DecodeBitmap(const std::uint8_t* data, std::size_t size, PixelImage& out, std::wstring* error) {
    if (size == 0 || size > 0x7FFFFFFF) { if (error) *error = L"is empty"; return false; }
    // PNG, the skin's usual format, goes through libspng: GDI+ would load the imaging
    // component libraries for it, the largest cost of the first frame.
    if (size >= sizeof kPngSignature && std::memcmp(data, kPngSignature, sizeof kPngSignature) == 0)
        return DecodePng(data, size, out, error);
    IStream* stream = SHCreateMemStream(data, static_cast<UINT>(size));
    if (!stream) { if (error) *error = L"cannot be read"; return false; }
    bool ok = false;
    {
        std::unique_ptr<Gdiplus::Bitmap> decoded(Gdiplus::Bitmap::FromStream(stream));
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
    stream->Release();
    if (!ok) {
        out.bitmap.reset();
        out.pixels.clear();
    }
    return ok;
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
    PixelImage pixels;
    if (EndsWithNoCase(path, ".svg")) {
        image->entry = path;
        if (package_->Read(path, bytes, &why)) RasteriseSvg(bytes.data(), bytes.size(), scalePercent, pixels, &why);
        image->scaled = true;
    } else {
        std::string variant = VariantName(path, scalePercent);
        if (scalePercent != 100 && package_->Contains(variant)) {
            image->entry = variant;
            image->scaled = true;
        } else {
            image->entry = path;
        }
        if (package_->Read(image->entry, bytes, &why)) DecodeBitmap(bytes.data(), bytes.size(), pixels, &why);
    }
    // The vector's buffer moves with it, so the bitmap still points at it.
    image->pixels = std::move(pixels.pixels);
    image->width = pixels.width;
    image->height = pixels.height;
    image->bitmap = std::move(pixels.bitmap);
    if (!image->bitmap) {
        // Read() names the entry in its reason; the decoders do not.
        if (why.rfind(L"\"", 0) != 0) why = L"\"" + platform::Utf8ToWide(image->entry) + L"\" " + why;
        platform::DebugLine(L"image not drawn: %s\r\n", why.c_str());
        return nullptr;
    }
    return image;
}

}  // namespace toolkit
