// The 7z decoder's archive database with its look-ahead reader.
#include "payload/archive_reader.h"

#include <7zCrc.h>

#include "payload/payload_memory.h"

namespace payload {

namespace {

constexpr size_t kLookAheadSize = 1 << 14;

}  // namespace

// Puts the database and the look-ahead reader into their empty state, so the destructor can
// release them even if Open never ran or failed.
ArchiveReader::ArchiveReader() {
    SzArEx_Init(&db_);
    LookToRead2_CreateVTable(&look_, False);
    look_.buf = nullptr;
    look_.bufSize = 0;
    look_.realStream = nullptr;
    LookToRead2_INIT(&look_);
}

ArchiveReader::~ArchiveReader() {
    SzArEx_Free(&db_, &kPayloadAlloc);
    ISzAlloc_Free(&kPayloadAlloc, lookBuffer_);
}

SRes ArchiveReader::Open(ISeekInStream* stream) {
    // The CRC table must be filled before SzArEx_Open, which checks header CRCs with it.
    CrcGenerateTable();
    // Open is for one call per reader: the new buffer replaces the pointer without freeing an
    // earlier one.
    lookBuffer_ = static_cast<Byte*>(ISzAlloc_Alloc(&kPayloadAlloc, kLookAheadSize));
    if (!lookBuffer_) return SZ_ERROR_MEM;
    stream_ = stream;
    look_.buf = lookBuffer_;
    look_.bufSize = kLookAheadSize;
    look_.realStream = stream;
    LookToRead2_INIT(&look_);
    return SzArEx_Open(&db_, &look_.vt, &kPayloadAlloc, &kPayloadAlloc);
}

}  // namespace payload
