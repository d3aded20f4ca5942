// A seekable source over an archive in memory, read in place.
#include "payload/memory_in_stream.h"

#include <cstring>
#include <type_traits>

namespace payload {

// Under two bytes there is nothing to exchange, so the flag stays false and Read can index
// data_[0] and data_[1] unchecked.
MemoryInStream::MemoryInStream(const uint8_t* data, uint32_t size, HeadBytes head)
    : vt_{&MemoryInStream::Read, &MemoryInStream::Seek}, data_(data), size_(size),
      exchangeHead_(head == HeadBytes::Exchanged && size >= 2) {}

MemoryInStream* MemoryInStream::From(ISeekInStreamPtr p) {
    // The cast back from the vtable's address holds only while vt_ is the first member of a
    // standard-layout class.
    static_assert(std::is_standard_layout<MemoryInStream>::value, "vtable must sit at offset 0");
    return reinterpret_cast<MemoryInStream*>(const_cast<ISeekInStream*>(p));
}

SRes MemoryInStream::Read(ISeekInStreamPtr p, void* buffer, size_t* size) {
    MemoryInStream* self = From(p);
    // Cannot wrap: SeekWithin clamps position_ to size_, and Read advances by at most what is
    // left. At the end, count is 0 with SZ_OK.
    size_t available = self->size_ - self->position_;
    size_t count = *size < available ? *size : available;
    if (count) memcpy(buffer, self->data_ + self->position_, count);
    if (self->exchangeHead_) {
        // Bytes 0 and 1 come out of each other's place, wherever the read starts.
        const uint8_t head[2] = {self->data_[1], self->data_[0]};
        // Needs position_ before it advances: a read from position 1 gets data_[0] as its first
        // byte.
        PutHeadBytesBack(static_cast<uint8_t*>(buffer), self->position_, count, head);
    }
    self->position_ += static_cast<uint32_t>(count);
    *size = count;
    return SZ_OK;
}

SRes MemoryInStream::Seek(ISeekInStreamPtr p, Int64* offset, ESzSeek origin) {
    MemoryInStream* self = From(p);
    return SeekWithin(self->size_, self->position_, offset, origin);
}

}  // namespace payload
