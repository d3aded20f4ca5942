// The memory a frame is drawn into: premultiplied BGRA pixels, top-down, width x height.
#pragma once

#include <cstdint>

namespace toolkit {

struct FramePixels {
    std::uint32_t* pixels = nullptr;
    int width = 0, height = 0;
};

}  // namespace toolkit
