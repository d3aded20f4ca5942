// A stored "_7Z" resource read from the executable's file instead of its mapped image.
#pragma once

#include <cstdint>

#include "payload/own_resource.h"
#include "payload/seek_stream.h"
#include "platform/unique_resource.h"

namespace payload {

// Reading a large resource through the mapped image brings every page of it into the
// process's memory, where it stays for the whole extraction. Read from the file instead,
// it passes through the decoder's buffers only. The bytes are the same: the file is the
// one the image is mapped from, proven by its identity and held so that nobody may write,
// rename or delete it meanwhile, and the stream finds the resource's place in it from the
// image's section table.
// Bytes 0 and 1 come back exchanged, as from the resource in memory.
class ImageFileInStream {
public:
    ImageFileInStream();
    ImageFileInStream(const ImageFileInStream&) = delete;
    ImageFileInStream& operator=(const ImageFileInStream&) = delete;

    // False when the image's own file cannot be opened and proven to be it, or the resource
    // cannot be found in it or its bytes there differ from the loaded ones; the caller then
    // reads the resource in memory.
    bool Open(const ResourceBytes& resource);

    ISeekInStream* Stream() { return &vt_; }

private:
    static SRes Read(ISeekInStreamPtr p, void* buffer, size_t* size);
    static SRes Seek(ISeekInStreamPtr p, Int64* offset, ESzSeek origin);
    static ImageFileInStream* From(ISeekInStreamPtr p);

    bool ReadAt(uint64_t position, void* buffer, DWORD size, DWORD* got) const;

    ISeekInStream vt_;  // first member: the decoder hands this address back
    platform::UniqueHandle file_;
    uint64_t start_ = 0;  // the resource's offset in the file
    uint32_t size_ = 0;
    uint32_t position_ = 0;
    uint8_t head_[2] = {};  // bytes 0 and 1 in archive order
};

}  // namespace payload
