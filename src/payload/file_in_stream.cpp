// A seekable source over an archive file opened for reading.
#include "payload/file_in_stream.h"

#include <type_traits>

namespace payload {

FileInStream::FileInStream(HANDLE file) : vt_{&FileInStream::Read, &FileInStream::Seek}, file_(file) {}

// The cast works because vt_ is the first member of a standard-layout class, so both share one
// address; a virtual method added here would break that and stop the build at the assertion.
FileInStream* FileInStream::From(ISeekInStreamPtr p) {
    static_assert(std::is_standard_layout<FileInStream>::value, "vtable must sit at offset 0");
    return reinterpret_cast<FileInStream*>(const_cast<ISeekInStream*>(p));
}

SRes FileInStream::Read(ISeekInStreamPtr p, void* buffer, size_t* size) {
    FileInStream* self = From(p);
    BYTE* out = static_cast<BYTE*>(buffer);
    size_t wanted = *size;
    size_t done = 0;
    // Keeps reading until the request is filled, so a count below the request together with SZ_OK
    // means the file ended. On a failure *size still tells how many bytes arrived before it.
    while (done < wanted) {
        size_t left = wanted - done;
        DWORD piece = left < kMaxIoPiece ? static_cast<DWORD>(left) : kMaxIoPiece;
        DWORD got = 0;
        if (!ReadFile(self->file_, out + done, piece, &got, nullptr)) {
            *size = done;
            return SZ_ERROR_READ;
        }
        if (got == 0) break;  // end of file
        done += got;
    }
    *size = done;
    return SZ_OK;
}

SRes FileInStream::Seek(ISeekInStreamPtr p, Int64* offset, ESzSeek origin) {
    DWORD method;
    switch (origin) {
    case SZ_SEEK_SET: method = FILE_BEGIN; break;
    case SZ_SEEK_CUR: method = FILE_CURRENT; break;
    case SZ_SEEK_END: method = FILE_END; break;
    default: return kInvalidSeekOrigin;
    }
    LARGE_INTEGER distance;
    LARGE_INTEGER position;
    distance.QuadPart = *offset;
    // *offset carries the distance in and the absolute position out; a failed move leaves it
    // unchanged.
    if (!SetFilePointerEx(From(p)->file_, distance, &position, method)) return static_cast<SRes>(GetLastError());
    *offset = position.QuadPart;
    return SZ_OK;
}

}  // namespace payload
