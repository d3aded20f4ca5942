// The 7z decoder's archive database with its look-ahead reader and cached solid block.
#pragma once

#include <7z.h>

#include "payload/seek_stream.h"

namespace payload {

// Everything the decoder allocates is released by the destructor, on every path.
class ArchiveReader {
public:
    ArchiveReader();
    ~ArchiveReader();
    ArchiveReader(const ArchiveReader&) = delete;
    ArchiveReader& operator=(const ArchiveReader&) = delete;

    // Opens the archive database read through stream; the decoder's code.
    SRes Open(ISeekInStream* stream);
    // The bytes of file entry index. Consecutive entries of one solid block are served
    // from the block unpacked for the first of them.
    SRes Extract(UInt32 index, const Byte** data, size_t* size);

    const CSzArEx& Database() const { return db_; }

private:
    CSzArEx db_;
    CLookToRead2 look_;
    Byte* lookBuffer_ = nullptr;
    UInt32 blockIndex_ = 0xFFFFFFFF;
    Byte* block_ = nullptr;
    size_t blockSize_ = 0;
};

// Plain heap allocation for the decoder; a request for 0 bytes yields no memory.
extern const ISzAlloc kHeapAlloc;

}  // namespace payload
