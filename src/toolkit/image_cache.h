// Images of the skin package, loaded when first drawn and kept per scale: a bitmap from its
// "@S" variant when the package has one (else the unscaled file), an SVG rasterised at the
// scale. Missing or undecodable images are remembered as missing and draw nothing. The
// images a window is about to draw can be loaded ahead on a thread of the cache's own.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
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
    ~ImageCache();  // waits for the loading thread
    ImageCache(const ImageCache&) = delete;
    ImageCache& operator=(const ImageCache&) = delete;

    // Null when the file is missing or does not decode (a debug line says which, once).
    // Waits for an image the loading thread has begun; loads one it has not reached here.
    const LoadedImage* Get(const std::wstring& file, int scalePercent);
    std::size_t LoadedCount() const;

    // Starts loading these images at this scale, in this order, on the cache's thread, while
    // the caller goes on (creates its window, lays out). What an earlier call asked for and
    // the thread has not begun is dropped: the window's scale has changed since.
    void Prefetch(const std::vector<std::wstring>& files, int scalePercent);
    // Loads here, last first, what the thread has not begun: the two threads meet halfway.
    void LoadPrefetched();

private:
    using Key = std::pair<std::wstring, int>;
    enum class State { kWaiting, kLoading, kDone };
    struct Slot {
        State state = State::kWaiting;
        std::unique_ptr<LoadedImage> image;
    };
    std::unique_ptr<LoadedImage> Load(const std::string& path, int scalePercent);
    // Loads the slot's image; the lock is held on entry and exit, not while loading.
    void LoadSlot(std::unique_lock<std::mutex>& hold, const Key& key, Slot& slot);
    // Takes waiting images off the queue, from its front or its back, until none is left.
    void LoadQueued(bool fromFront);

    std::shared_ptr<const SkinPackage> package_;
    mutable std::mutex lock_;
    std::condition_variable loaded_;
    std::map<Key, Slot> cache_;  // slots stay where they are: images are handed out by address
    std::deque<Key> queue_;      // prefetched and not yet begun, in drawing order
    bool threadRunning_ = false;
    std::thread thread_;
};

// Rasterises SVG text at scale/100 of its own size into premultiplied pixels. False, with a
// reason, for text that is not SVG or whose size is empty, negative or absurd.
bool RasteriseSvg(const std::uint8_t* data, std::size_t size, int scalePercent, PixelImage& out, std::wstring* error);
// Decodes PNG, JPEG, BMP or GIF bytes into premultiplied pixels.
bool DecodeBitmap(const std::uint8_t* data, std::size_t size, PixelImage& out, std::wstring* error);

}  // namespace toolkit
