// Extraction streams: a solid block larger than the memory the extraction may take unpacks
// through every streaming coder chain, and damage found in the middle of a block leaves no
// part of a file behind.
#include <gtest/gtest.h>

#include <string>

#include "payload/extract_7z.h"
#include "payload/payload_memory.h"
#include "payload_test_support.h"

namespace payloadtest {
namespace {

// The memory limit of the extraction while it lives.
class MemoryLimit {
public:
    explicit MemoryLimit(size_t bytes) {
        payload::LimitPayloadMemory(bytes);
        payload::ResetPayloadMemoryPeak();
    }
    ~MemoryLimit() { payload::LimitPayloadMemory(0); }
};

size_t TreeBytes(const Tree& tree) {
    size_t total = 0;
    for (const auto& entry : tree) total += entry.second.size();
    return total;
}

constexpr size_t kLimit = 10u << 20;

TEST(Streaming, BlockLargerThanTheMemoryLimitUnpacksThroughEveryStreamingCoder) {
    const Tree expected = ReadTree(DataPath(L"in\\stream"));
    ASSERT_GT(TreeBytes(expected), kLimit) << "the block must not fit in the limit";
    for (const wchar_t* archive : {L"stream-lzma.7z", L"stream-lzma2.7z", L"stream-blocks.7z", L"stream-bcj.7z",
                                   L"stream-copy.7z"}) {
        SCOPED_TRACE(archive);
        ScratchFolder scratch;
        int result;
        size_t peak;
        {
            MemoryLimit limit(kLimit);
            result = ExtractFile(DataPath(archive), scratch.Path());
            peak = payload::PayloadMemoryPeak();
        }
        EXPECT_EQ(result, 0);
        EXPECT_LE(peak, kLimit);
        EXPECT_EQ(ReadTree(scratch.Path()), expected);
    }
}

// The whole-block path (BCJ2, PPMd) needs the block's size, so under a smaller limit it
// ends with the decoder's out-of-memory code before any file of the block is created.
TEST(Streaming, WholeBlockCodersStillUnpackWithinTheirBound) {
    ScratchFolder scratch;
    {
        MemoryLimit limit(64u << 10);
        EXPECT_EQ(ExtractFile(DataPath(L"ppmd.7z"), scratch.Path()), payload::kExtractOutOfMemory);
    }
    for (const auto& [name, contents] : ReadTree(scratch.Path())) EXPECT_EQ(contents, "") << name;
    EXPECT_EQ(ExtractFile(DataPath(L"ppmd.7z"), scratch.Path()), 0);
    EXPECT_EQ(ReadTree(scratch.Path()), BasicTree());
}

std::string Flipped(std::string bytes, size_t at) {
    bytes[at] = static_cast<char>(bytes[at] ^ 0x55);
    return bytes;
}

struct DamageCase {
    const wchar_t* archive;
    size_t where;               // the flipped byte, counted from the start of the packed data
    const wchar_t* damaged;     // the file whose bytes the damage falls in
};

// Files come out as they are decoded, so damage is found while a file is being written:
// that file is deleted, the files before it stay complete, nothing after it is written.
TEST(Streaming, DamageInsideABlockDeletesTheFileBeingWritten) {
    const Tree good = ReadTree(DataPath(L"in\\stream"));
    const DamageCase cases[] = {
        // big.log packs to a few kilobytes, random.bin to about its size, in that order.
        {L"stream-copy.7z", 8u << 20, L"big.log"},      // stored data: the file's CRC
        {L"stream-lzma2.7z", 3u << 19, L"random.bin"},  // LZMA2 stored chunks: the file's CRC
        {L"stream-lzma.7z", 200, L"big.log"},          // inside the LZMA stream: a data error or CRC
        {L"stream-blocks.7z", 3u << 20, L"random.bin"}, // the last block of random.bin
    };
    for (const DamageCase& c : cases) {
        SCOPED_TRACE(c.archive);
        std::string archive = ReadBytes(DataPath(c.archive));
        archive = Flipped(archive, 32 + c.where);
        ScratchFolder scratch;
        std::vector<std::wstring> reported;
        int result = ExtractBytes(archive, scratch.Path(), [&](const wchar_t* path) { reported.push_back(path); });
        EXPECT_TRUE(result == SZ_ERROR_DATA || result == SZ_ERROR_CRC) << "result " << result;
        Tree written = ReadTree(scratch.Path());
        EXPECT_EQ(written.count(c.damaged), 0u) << "the damaged file is left behind";
        for (const auto& [name, contents] : written) {
            SCOPED_TRACE(name);
            EXPECT_EQ(contents, good.at(name));
        }
        EXPECT_EQ(reported.size(), written.size());
        EXPECT_EQ(written.count(L"tail.txt"), 0u);
    }
}

}  // namespace
}  // namespace payloadtest
