// One folder of the archive decoded on a thread of its own, read in order by the thread
// that writes the files, so decoding does not wait for the file system and the file
// system does not wait for decoding. Memory: the decoder's (see DecodeFolder) plus the
// pipe's fixed chunks.
#pragma once

#include <thread>

#include <7z.h>

#include "payload/byte_pipe.h"

namespace payload {

class FolderStream {
public:
    FolderStream() = default;
    // Stops the decoder if it still runs and waits for it.
    ~FolderStream();
    FolderStream(const FolderStream&) = delete;
    FolderStream& operator=(const FolderStream&) = delete;

    // Starts decoding folder of db read through stream (look: the look-ahead reader over
    // it). Neither may be used by anyone else until the stream is finished or stopped.
    SRes Start(const CSzArEx& db, UInt32 folder, ISeekInStream* stream, ILookInStreamPtr look);

    // The next decoded bytes (waiting for them). *size is 0 only at the end of the folder,
    // where the decoder's result is returned.
    SRes Peek(const Byte** data, size_t* size) { return pipe_.Peek(data, size); }
    void Consume(size_t count) { pipe_.Consume(count); }

    // Waits for the decoder to end and returns its result; bytes no entry took are a data
    // error.
    SRes Finish();
    // Tells the decoder to give up and waits for it.
    void Stop();

private:
    BytePipe pipe_;
    std::thread thread_;
};

}  // namespace payload
