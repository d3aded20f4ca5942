// A seekable source over a private in-memory copy of an archive.
#pragma once

#include <cstdint>

#include "payload/seek_stream.h"

namespace payload {

// The decoder sees only the vtable member; the stream does not own the bytes.
class MemoryInStream {
public:
    MemoryInStream(const uint8_t* data, uint32_t size);
    MemoryInStream(const MemoryInStream&) = delete;
    MemoryInStream& operator=(const MemoryInStream&) = delete;

    ISeekInStream* Stream() { return &vt_; }

private:
    static SRes Read(ISeekInStreamPtr p, void* buffer, size_t* size);
    static SRes Seek(ISeekInStreamPtr p, Int64* offset, ESzSeek origin);
    static MemoryInStream* From(ISeekInStreamPtr p);

    ISeekInStream vt_;  // first member: the decoder hands this address back
    const uint8_t* data_;
    uint32_t size_;
    uint32_t position_ = 0;
};

}  // namespace payload
