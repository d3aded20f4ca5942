// A bounded queue of bytes from one producer thread to one consumer thread: a ring of
// fixed-size chunks, so memory stays the same whatever passes through.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <mutex>

#include <7zTypes.h>

namespace payload {

class BytePipe {
public:
    BytePipe() = default;
    ~BytePipe();
    BytePipe(const BytePipe&) = delete;
    BytePipe& operator=(const BytePipe&) = delete;

    // Takes the chunks from kPayloadAlloc; false when that fails.
    bool Allocate(size_t chunkSize, size_t chunkCount);

    // Producer: copies the bytes in, waiting while every chunk is full. False once the
    // consumer has given up.
    bool Write(const Byte* data, size_t size);
    // Producer: hands over the last bytes and the producer's result; the pipe ends there.
    void Close(SRes result);

    // Consumer: waits for bytes. *size is 0 only at the end, where the producer's result
    // is returned; SZ_OK otherwise.
    SRes Peek(const Byte** data, size_t* size);
    // Consumer: the first count bytes of the last Peek are used.
    void Consume(size_t count);
    // Consumer: no more bytes are wanted; a waiting or later Write returns false.
    void Abort();

private:
    struct Chunk {
        Byte* data = nullptr;
        size_t filled = 0;
    };
    static constexpr size_t kMaxChunks = 8;

    void Publish();  // the producer's chunk goes to the consumer

    std::mutex lock_;
    std::condition_variable changed_;
    Chunk chunks_[kMaxChunks];
    size_t chunkSize_ = 0;
    size_t chunkCount_ = 0;
    size_t ready_ = 0;      // published chunks the consumer has not finished
    size_t readIndex_ = 0;  // the consumer's chunk
    size_t readPos_ = 0;
    size_t writeIndex_ = 0; // the producer's chunk, owned by it while ready_ < chunkCount_
    bool closed_ = false;
    bool aborted_ = false;
    SRes result_ = SZ_OK;
};

}  // namespace payload
