// A bounded queue of bytes from one producer thread to one consumer thread.
#include "payload/byte_pipe.h"

#include <cstring>

#include "payload/payload_memory.h"

namespace payload {

BytePipe::~BytePipe() {
    for (Chunk& chunk : chunks_) ISzAlloc_Free(&kPayloadAlloc, chunk.data);
}

bool BytePipe::Allocate(size_t chunkSize, size_t chunkCount) {
    // With at least two chunks the producer can fill one while the consumer still reads another.
    if (chunkCount < 2 || chunkCount > kMaxChunks) return false;
    for (size_t i = 0; i < chunkCount; ++i) {
        chunks_[i].data = static_cast<Byte*>(ISzAlloc_Alloc(&kPayloadAlloc, chunkSize));
        if (!chunks_[i].data) return false;
    }
    chunkSize_ = chunkSize;
    chunkCount_ = chunkCount;
    return true;
}

// Takes lock_ itself, so the caller must not hold it. The index wraps: with 4 chunks, 3 is
// followed by 0.
void BytePipe::Publish() {
    std::lock_guard<std::mutex> hold(lock_);
    ++ready_;
    writeIndex_ = (writeIndex_ + 1) % chunkCount_;
    changed_.notify_all();
}

// Only full chunks are published. With 4-byte chunks, writing 10 bytes publishes two and leaves 2
// bytes in the third, for a later Write or Close to hand over.
bool BytePipe::Write(const Byte* data, size_t size) {
    while (size) {
        {
            std::unique_lock<std::mutex> hold(lock_);
            changed_.wait(hold, [this] { return aborted_ || ready_ < chunkCount_; });
            if (aborted_) return false;
        }
        // The chunk at writeIndex_ belongs to this thread until it is published.
        Chunk& chunk = chunks_[writeIndex_];
        size_t piece = chunkSize_ - chunk.filled;
        if (piece > size) piece = size;
        memcpy(chunk.data + chunk.filled, data, piece);
        chunk.filled += piece;
        data += piece;
        size -= piece;
        if (chunk.filled == chunkSize_) Publish();
    }
    return true;
}

void BytePipe::Close(SRes result) {
    std::lock_guard<std::mutex> hold(lock_);
    // When every chunk is published, writeIndex_ points at one the consumer still owns, whose
    // filled count is not zero; the ready_ test keeps it from being published twice.
    if (!aborted_ && ready_ < chunkCount_ && chunks_[writeIndex_].filled) {
        ++ready_;
        writeIndex_ = (writeIndex_ + 1) % chunkCount_;
    }
    closed_ = true;
    result_ = result;
    changed_.notify_all();
}

SRes BytePipe::Peek(const Byte** data, size_t* size) {
    std::unique_lock<std::mutex> hold(lock_);
    changed_.wait(hold, [this] { return ready_ > 0 || closed_; });
    // Chunks published before Close are drained first; the producer's result appears only once
    // none is left.
    if (ready_ == 0) {
        *data = nullptr;
        *size = 0;
        return result_;
    }
    // The chunk stays the consumer's while ready_ counts it, so the returned pointer holds after
    // the lock is released, until Consume finishes the chunk.
    const Chunk& chunk = chunks_[readIndex_];
    *data = chunk.data + readPos_;
    *size = chunk.filled - readPos_;
    return SZ_OK;
}

// The count must not exceed the size from the last Peek. A partial use only moves readPos_, which
// the consumer alone touches, so it needs no lock.
void BytePipe::Consume(size_t count) {
    Chunk& chunk = chunks_[readIndex_];
    readPos_ += count;
    if (readPos_ < chunk.filled) return;
    // The chunk is empty again; the producer may fill it.
    std::lock_guard<std::mutex> hold(lock_);
    // Must be zero before ready_ drops, since the producer takes filled as its write offset.
    chunk.filled = 0;
    readPos_ = 0;
    readIndex_ = (readIndex_ + 1) % chunkCount_;
    --ready_;
    changed_.notify_all();
}

void BytePipe::Abort() {
    std::lock_guard<std::mutex> hold(lock_);
    aborted_ = true;
    changed_.notify_all();
}

}  // namespace payload
