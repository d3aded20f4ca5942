// A seekable source over an archive file opened for reading.
#pragma once

#include <windows.h>

#include "payload/seek_stream.h"

namespace payload {

// Reads through the handle in pieces of at most 4 MiB; the caller owns the handle.
class FileInStream {
public:
    explicit FileInStream(HANDLE file);
    FileInStream(const FileInStream&) = delete;
    FileInStream& operator=(const FileInStream&) = delete;

    ISeekInStream* Stream() { return &vt_; }

private:
    static SRes Read(ISeekInStreamPtr p, void* buffer, size_t* size);
    static SRes Seek(ISeekInStreamPtr p, Int64* offset, ESzSeek origin);
    static FileInStream* From(ISeekInStreamPtr p);

    ISeekInStream vt_;  // first member: the decoder hands this address back
    HANDLE file_;
};

}  // namespace payload
