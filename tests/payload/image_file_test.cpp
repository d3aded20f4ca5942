// The "_7Z" resource read from the test program's own file: the same bytes as the archive,
// head bytes put back wherever a read starts, and an extraction through it gives the tree.
// Bytes that are no part of a loaded image, or differ from the image's file, are not read
// from any file.
#include <gtest/gtest.h>

#include <string>

#include "payload/extract_7z.h"
#include "payload/image_file_in_stream.h"
#include "payload/own_resource.h"
#include "payload_test_support.h"
#include "platform/unique_resource.h"

namespace payloadtest {
namespace {

payload::ResourceBytes OwnArchive(payload::UniqueLoadedResource& loaded) {
    payload::ResourceName name;
    name.text = L"APP.7Z";
    payload::ResourceBytes bytes;
    EXPECT_TRUE(payload::LoadOwnResource(L"_7Z", name, loaded, bytes));
    return bytes;
}

std::string ReadAt(ISeekInStream* stream, Int64 position, size_t size) {
    Int64 offset = position;
    EXPECT_EQ(stream->Seek(stream, &offset, SZ_SEEK_SET), SZ_OK);
    std::string out(size, '\0');
    EXPECT_EQ(stream->Read(stream, out.data(), &size), SZ_OK);
    out.resize(size);
    return out;
}

TEST(ImageFileInStream, ReadsTheArchiveFromTheProgramsFile) {
    payload::UniqueLoadedResource loaded;
    payload::ResourceBytes bytes = OwnArchive(loaded);
    ASSERT_NE(bytes.data, nullptr);
    const std::string archive = ReadBytes(DataPath(L"basic.7z"));
    ASSERT_EQ(archive.size(), bytes.size);

    payload::ImageFileInStream stream;
    ASSERT_TRUE(stream.Open(bytes));
    ISeekInStream* in = stream.Stream();
    // Reads that start at, between and after the two exchanged bytes, and one past the end.
    struct Piece { Int64 at; size_t size; };
    for (Piece p : {Piece{0, 1}, Piece{1, 1}, Piece{1, 5}, Piece{0, 2}, Piece{2, 7},
                    Piece{0, archive.size()}, Piece{static_cast<Int64>(archive.size()) - 3, 10}}) {
        SCOPED_TRACE(testing::Message() << "at " << p.at << ", " << p.size << " bytes");
        EXPECT_EQ(ReadAt(in, p.at, p.size), archive.substr(static_cast<size_t>(p.at), p.size));
    }

    ScratchFolder scratch;
    ASSERT_TRUE(stream.Open(bytes));
    EXPECT_EQ(payload::Extract7zToFolder(stream.Stream(), scratch.Path().c_str(), {}, {}), payload::kExtractOk);
    EXPECT_EQ(ReadTree(scratch.Path()), BasicTree());
}

// Initialised data of the program's image: in the file as built, changeable in memory.
uint8_t g_imageData[6000] = {0x37, 0x7A, 0xBC, 0xAF, 0x27, 0x1C, 1, 2, 3, 4, 5, 6, 7, 8, 9};

TEST(ImageFileInStream, BytesThatDifferFromTheFileAreNotOpened) {
    payload::ResourceBytes bytes{g_imageData, sizeof g_imageData};
    payload::ImageFileInStream stream;
    ASSERT_TRUE(stream.Open(bytes)) << "data of the image as the file holds it";
    for (size_t at : {size_t{0}, sizeof g_imageData - 1}) {
        SCOPED_TRACE(at);
        uint8_t kept = g_imageData[at];
        g_imageData[at] ^= 0x5A;
        EXPECT_FALSE(stream.Open(bytes)) << "changed in memory, unlike the file";
        g_imageData[at] = kept;
    }
}

// The program's file renamed while it runs and another file put at its path, with the
// archive's first and last bytes as they were and other bytes between: the stream reads the
// image's own file (where Windows names it) or nothing, never the file now at the path. (This
// archive is small enough for the ends' comparison alone to see the change; the install test
// plants a payload whose ends match.) The rename happens in a copy of this program started
// for the case alone: other tests of this program start it from its path at the same time.
constexpr wchar_t kInOwnCopy[] = L"PAYLOAD_TEST_IN_OWN_COPY";

void ReadAfterTheProgramsPathWasTaken() {
    payload::UniqueLoadedResource loaded;
    payload::ResourceBytes bytes = OwnArchive(loaded);
    ASSERT_NE(bytes.data, nullptr);
    ASSERT_GT(bytes.size, 64u);
    const std::string archive = ReadBytes(DataPath(L"basic.7z"));
    wchar_t own[MAX_PATH] = {};
    GetModuleFileNameW(nullptr, own, MAX_PATH);
    const std::wstring moved = std::wstring(own) + L".moved";
    std::string planted = ReadBytes(own);
    size_t at = planted.find(std::string(reinterpret_cast<const char*>(bytes.data), bytes.size));
    ASSERT_NE(at, std::string::npos);
    for (size_t i = at + 16; i < at + bytes.size - 16; ++i) planted[i] ^= 0x5A;
    ASSERT_TRUE(MoveFileW(own, moved.c_str())) << GetLastError();
    {
        HANDLE file = CreateFileW(own, GENERIC_WRITE, 0, nullptr, CREATE_NEW, 0, nullptr);
        DWORD written = 0;
        EXPECT_TRUE(WriteFile(file, planted.data(), static_cast<DWORD>(planted.size()), &written, nullptr));
        CloseHandle(file);
    }
    bool opened = false;
    std::string read;
    {
        payload::ImageFileInStream stream;
        opened = stream.Open(bytes);
        if (opened) read = ReadAt(stream.Stream(), 0, archive.size());
    }
    DeleteFileW(own);
    ASSERT_TRUE(MoveFileW(moved.c_str(), own)) << GetLastError();
    if (opened) {
        EXPECT_EQ(read, archive) << "the planted file was read";
    }
}

TEST(ImageFileInStream, AFileThatTookTheProgramsPathIsNeverRead) {
    if (GetEnvironmentVariableW(kInOwnCopy, nullptr, 0) != 0) {
        ReadAfterTheProgramsPathWasTaken();
        return;
    }
    wchar_t own[MAX_PATH] = {};
    GetModuleFileNameW(nullptr, own, MAX_PATH);
    ScratchFolder scratch;
    const std::wstring copy = scratch.Path() + L"\\payload_test_copy.exe";
    ASSERT_TRUE(CopyFileW(own, copy.c_str(), TRUE)) << GetLastError();
    std::wstring line = L"\"" + copy + L"\" --gtest_filter=ImageFileInStream.AFileThatTookTheProgramsPathIsNeverRead";
    SetEnvironmentVariableW(kInOwnCopy, L"1");
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION started{};
    const BOOL made = CreateProcessW(copy.c_str(), line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &started);
    SetEnvironmentVariableW(kInOwnCopy, nullptr);
    ASSERT_TRUE(made) << GetLastError();
    platform::UniqueHandle process(started.hProcess), thread(started.hThread);
    ASSERT_EQ(WaitForSingleObject(process.get(), 60000), WAIT_OBJECT_0);
    DWORD exitCode = 1;
    GetExitCodeProcess(process.get(), &exitCode);
    EXPECT_EQ(exitCode, 0u) << "the case failed in the copy (its output is above)";
}

TEST(ImageFileInStream, BytesOutsideAnyImageAreNotOpened) {
    payload::UniqueLoadedResource loaded;
    payload::ResourceBytes resource = OwnArchive(loaded);
    ASSERT_NE(resource.data, nullptr);
    std::string copy(reinterpret_cast<const char*>(resource.data), resource.size);
    payload::ResourceBytes heap{reinterpret_cast<const uint8_t*>(copy.data()), resource.size};
    payload::ImageFileInStream stream;
    EXPECT_FALSE(stream.Open(heap));
}

}  // namespace
}  // namespace payloadtest
