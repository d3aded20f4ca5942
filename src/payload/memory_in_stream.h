// A seekable source over an archive in memory, read in place.
#pragma once

#include <cstdint>

#include "payload/seek_stream.h"

namespace payload {

// Whether bytes 0 and 1 of the data are stored exchanged (a "_7Z" resource) and are to be
// read back in their archive order.
enum class HeadBytes { AsStored, Exchanged };

// The decoder sees only the vtable member; the stream does not own the bytes and never
// writes to them, so a read-only resource image can be read directly.
class MemoryInStream {
public:
    MemoryInStream(const uint8_t* data, uint32_t size, HeadBytes head = HeadBytes::AsStored);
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
    bool exchangeHead_;
};

}  // namespace payload
