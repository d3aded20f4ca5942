// One folder of the archive decoded on a thread of its own, read in order by the thread
// that writes the files.
#include "payload/folder_stream.h"

#include <system_error>

#include "payload/folder_decoder.h"

namespace payload {

namespace {

// Two chunks of 512 KiB: the writer takes one while the decoder fills the other. More or
// larger chunks were measured: they add memory and gain no time.
constexpr size_t kChunkSize = 1 << 19;
constexpr size_t kChunkCount = 2;

class PipeSink final : public ByteSink {
public:
    explicit PipeSink(BytePipe& pipe) : pipe_(pipe) {}
    bool Put(const Byte* data, size_t size) override { return pipe_.Write(data, size); }

private:
    BytePipe& pipe_;
};

}  // namespace

FolderStream::~FolderStream() { Stop(); }

SRes FolderStream::Start(const CSzArEx& db, UInt32 folder, ISeekInStream* stream, ILookInStreamPtr look) {
    if (!pipe_.Allocate(kChunkSize, kChunkCount)) return SZ_ERROR_MEM;
    try {
        thread_ = std::thread([this, &db, folder, stream, look] {
            PipeSink sink(pipe_);
            pipe_.Close(DecodeFolder(db, folder, stream, look, sink));
        });
    } catch (const std::system_error&) {
        return SZ_ERROR_THREAD;
    }
    return SZ_OK;
}

SRes FolderStream::Finish() {
    const Byte* data = nullptr;
    size_t size = 0;
    SRes result = pipe_.Peek(&data, &size);
    if (result == SZ_OK && size != 0) result = SZ_ERROR_DATA;
    Stop();
    return result;
}

void FolderStream::Stop() {
    pipe_.Abort();
    if (thread_.joinable()) thread_.join();
}

}  // namespace payload
