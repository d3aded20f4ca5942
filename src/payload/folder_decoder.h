// Decodes one folder (solid block) of a 7z archive as a stream of bytes, in order, through
// its coder chain.
#pragma once

#include <cstddef>

#include <7z.h>

namespace payload {

// Where decoded bytes go; false stops the decoder (it then ends with SZ_ERROR_WRITE).
class ByteSink {
public:
    virtual bool Put(const Byte* data, size_t size) = 0;

protected:
    ~ByteSink() = default;
};

// SZ_OK when every coder of the folder is one the decoder knows, SZ_ERROR_UNSUPPORTED
// otherwise: asked before anything is written for the folder.
SRes CheckFolderCoders(const CSzArEx& db, UInt32 folder);

// True when the folder streams: Copy, LZMA or LZMA2, alone or behind one branch or delta
// filter. Its memory is then the dictionary (LZMA), or the multithreaded decoder's blocks
// (LZMA2, at most two blocks of MultithreadBlockLimit() each per thread), plus fixed
// buffers. Any other chain (BCJ2, PPMd) is decoded whole into one buffer of the folder's
// unpacked size before its first byte is handed on.
bool FolderStreams(const CSzArEx& db, UInt32 folder);

// The largest LZMA2 block a decoder thread holds; larger blocks decode on one thread with
// the archive's dictionary. A quarter of the payload memory limit when one is set.
size_t MultithreadBlockLimit();

// Decodes the folder into sink: every byte in order, then checks the folder's size and
// CRC. stream is the archive; look is the decoder's look-ahead reader over it (used by the
// whole-folder path). Returns the decoder's code.
SRes DecodeFolder(const CSzArEx& db, UInt32 folder, ISeekInStream* stream, ILookInStreamPtr look,
                  ByteSink& sink);

}  // namespace payload
