// The decoder's seekable-stream interface as the payload sources implement it.
#pragma once

#include <windows.h>

#include <cstdint>

#include <7zTypes.h>

#include "platform/files.h"

namespace payload {

// Win32 answer to a seek with an origin the decoder does not define.
constexpr SRes kInvalidSeekOrigin = 87;  // ERROR_INVALID_PARAMETER
// Win32 answer to a seek before the start of the data.
constexpr SRes kNegativeSeek = 131;  // ERROR_NEGATIVE_SEEK

using platform::kMaxIoPiece;

// A read of count bytes from position of a stored "_7Z" archive: bytes 0 and 1, where the
// read covers them, come out as head[0] and head[1] (the archive's order).
inline void PutHeadBytesBack(uint8_t* out, uint32_t position, size_t count, const uint8_t head[2]) {
    for (uint32_t at = position; at < 2 && at < position + count; ++at) out[at - position] = head[at];
}

// The decoder's Seek over data of size bytes read at position: past the end reads as the
// end, so the decoder then sees a short read and reports it.
inline SRes SeekWithin(uint32_t size, uint32_t& position, Int64* offset, ESzSeek origin) {
    Int64 base;
    switch (origin) {
    case SZ_SEEK_SET: base = 0; break;
    case SZ_SEEK_CUR: base = position; break;
    case SZ_SEEK_END: base = size; break;
    default: return kInvalidSeekOrigin;
    }
    Int64 target = base + *offset;
    if (target < 0) return kNegativeSeek;
    position = target > size ? size : static_cast<uint32_t>(target);
    *offset = position;
    return SZ_OK;
}

}  // namespace payload
