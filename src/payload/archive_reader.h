// The 7z decoder's archive database with its look-ahead reader.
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

    const CSzArEx& Database() const { return db_; }
    // The archive as opened, and the look-ahead reader over it.
    ISeekInStream* Stream() const { return stream_; }
    ILookInStreamPtr Look() const { return &look_.vt; }

private:
    CSzArEx db_;
    CLookToRead2 look_;
    Byte* lookBuffer_ = nullptr;
    ISeekInStream* stream_ = nullptr;
};

}  // namespace payload
