// The 7z decoder's archive database with its look-ahead reader and cached solid block.
#include "payload/archive_reader.h"

#include <cstdlib>

#include <7zCrc.h>

namespace payload {

namespace {

constexpr size_t kLookAheadSize = 1 << 14;

void* HeapAllocate(ISzAllocPtr, size_t size) { return size ? malloc(size) : nullptr; }
void HeapRelease(ISzAllocPtr, void* address) { free(address); }

}  // namespace

const ISzAlloc kHeapAlloc = {HeapAllocate, HeapRelease};

ArchiveReader::ArchiveReader() {
    SzArEx_Init(&db_);
    LookToRead2_CreateVTable(&look_, False);
    look_.buf = nullptr;
    look_.bufSize = 0;
    look_.realStream = nullptr;
    LookToRead2_INIT(&look_);
}

ArchiveReader::~ArchiveReader() {
    ISzAlloc_Free(&kHeapAlloc, block_);
    SzArEx_Free(&db_, &kHeapAlloc);
    free(lookBuffer_);
}

SRes ArchiveReader::Open(ISeekInStream* stream) {
    CrcGenerateTable();
    lookBuffer_ = static_cast<Byte*>(malloc(kLookAheadSize));
    if (!lookBuffer_) return SZ_ERROR_MEM;
    look_.buf = lookBuffer_;
    look_.bufSize = kLookAheadSize;
    look_.realStream = stream;
    LookToRead2_INIT(&look_);
    return SzArEx_Open(&db_, &look_.vt, &kHeapAlloc, &kHeapAlloc);
}

SRes ArchiveReader::Extract(UInt32 index, const Byte** data, size_t* size) {
    size_t offset = 0;
    size_t processed = 0;
    SRes result = SzArEx_Extract(&db_, &look_.vt, index, &blockIndex_, &block_, &blockSize_, &offset,
                                 &processed, &kHeapAlloc, &kHeapAlloc);
    *data = result == SZ_OK && block_ ? block_ + offset : nullptr;
    *size = result == SZ_OK ? processed : 0;
    return result;
}

}  // namespace payload
