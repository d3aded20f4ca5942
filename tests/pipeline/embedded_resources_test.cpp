// The sample installer carries every resource the engine needs, and each one round-trips:
// the chunks run in the target Lua, the skin ZIP and the payload 7z (bytes 0 and 1 exchanged
// back) hold exactly the files of their source folders (the skin's as the build staged it,
// with the pictures it renders from SVG).
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "module_resources.h"
#include "pipeline_paths.h"
#include "process_runner.h"
#include "test_paths.h"

extern "C" {
#include <7z.h>
#include <7zAlloc.h>
#include <7zCrc.h>
#include <lauxlib.h>
#include <lua.h>
#include <lualib.h>
#include <zip.h>
}

namespace fs = std::filesystem;
using testsupport::ReadModuleResource;

namespace {

using FileMap = std::map<std::string, std::string>;  // '/'-separated relative path -> bytes

// Keys are UTF-8 paths relative to root with '/' between the parts, for example
// "Layout/Layout.xml", which is the form ZIP entry names and the converted 7z names have too.
// Folders leave no key, so an empty folder plays no part in a comparison.
FileMap ReadTree(const fs::path& root) {
    FileMap files;
    for (const auto& entry : fs::recursive_directory_iterator(root)) {
        if (!entry.is_regular_file()) continue;
        // Binary mode keeps line ends and 0x1A bytes as stored; text mode would change them on
        // Windows and break the byte comparison.
        std::ifstream f(entry.path(), std::ios::binary);
        files[fs::relative(entry.path(), root).generic_u8string()] =
            std::string(std::istreambuf_iterator<char>(f), {});
    }
    return files;
}

// A missing resource and an empty one both come back as an empty string, so callers check the size
// before they index into it.
std::string Resource(const wchar_t* type, const wchar_t* name) {
    auto bytes = ReadModuleResource(TEST_SETUP_EXE, type, name);
    return bytes ? *bytes : std::string();
}

// The real sample installer starts, loads both of its scripts from its resources, takes
// the single-instance name from its settings and installs silently to the end.
TEST(SampleInstaller, RunsAndFindsAllItsResources) {
    auto result = debugrun::RunAndCapture(L"\"" TEST_SETUP_EXE L"\" /InstallSlience true");
    ASSERT_TRUE(result.started);
    EXPECT_EQ(result.exitCode, 0u);
    // The failure texts are searched for anywhere in a line. An empty capture would pass this
    // loop, which is why the checks after it also demand particular lines.
    for (const std::wstring& line : result.debugLines) {
        EXPECT_EQ(line.find(L"DoResLua failed"), std::wstring::npos) << line;
        EXPECT_EQ(line.find(L"LoadResource failed"), std::wstring::npos) << line;
    }
    EXPECT_TRUE(debugrun::HasLine(result, L"ky  szObjectName = Global\\{A043B702-166A-4FB8-9733-E2BC4713F36F}163 "));
    EXPECT_TRUE(debugrun::HasLine(result, L"ky start ss install!"));
}

// All chunks run in one Lua state, so globals set by one are visible to the next and can be read
// back after the loop.
TEST(SampleInstaller, ScriptChunksRunInTheTargetLua) {
    lua_State* L = luaL_newstate();
    luaL_openlibs(L);
    // The install chunk asks the host a few things while it loads; a plain Lua state
    // answers them with stand-ins.
    ASSERT_EQ(luaL_dostring(L, "Lua_ExpandEnv = function(text) return text end "
                               "Lua_GetOSVersion = function() return 6 end "
                               "Lua_IsWow64 = function() return false end "
                               "GLibTab = setmetatable({}, {__index = function() "
                               "  return {Get = function() return function() end, 0 end} end})"),
              LUA_OK);
    // The order matters where a later chunk uses globals of an earlier one, so GLOBAL_VAR.LUAC
    // goes first.
    for (const wchar_t* name : {L"GLOBAL_VAR.LUAC", L"INSTSCRIPT.LUAC", L"UNINSTSCRIPT.LUAC"}) {
        std::string chunk = Resource(L"LUA", name);
        // The size check also makes the access to chunk[8] below valid.
        ASSERT_GT(chunk.size(), 18u);
        EXPECT_EQ(chunk[8], 8) << "size_t width of the win64 layout";
        // Mode "b" accepts binary chunks only, so a resource that held plain script text would
        // fail here.
        ASSERT_EQ(luaL_loadbufferx(L, chunk.data(), chunk.size(), "chunk", "b"), LUA_OK)
            << lua_tostring(L, -1);
        // Asking for 0 results leaves the stack empty after each chunk, so nothing piles up over
        // the loop.
        ASSERT_EQ(lua_pcall(L, 0, 0, 0), LUA_OK) << lua_tostring(L, -1);
    }
    lua_getglobal(L, "global_version");
    EXPECT_STREQ(lua_tostring(L, -1), "1.0.0.48");
    lua_getglobal(L, "ORVSE_OnInstall");
    EXPECT_TRUE(lua_isfunction(L, -1));
    lua_close(L);
}

TEST(SampleInstaller, SkinZipHoldsTheSkinFolder) {
    // The ZIP source reads straight from this string without copying it, so zipBytes has to
    // outlive the archive.
    std::string zipBytes = Resource(L"ZIP", MAKEINTRESOURCEW(249));
    ASSERT_FALSE(zipBytes.empty());
    zip_error_t error;
    zip_error_init(&error);
    zip_source_t* source = zip_source_buffer_create(zipBytes.data(), zipBytes.size(), 0, &error);
    ASSERT_NE(source, nullptr);
    // ZIP_CHECKCONS adds consistency checks on opening. A successful open takes over the source,
    // so zip_close releases both and the source is not freed separately.
    zip_t* archive = zip_open_from_source(source, ZIP_RDONLY | ZIP_CHECKCONS, &error);
    ASSERT_NE(archive, nullptr) << zip_error_strerror(&error);

    FileMap unpacked;
    for (zip_int64_t i = 0; i < zip_get_num_entries(archive, 0); ++i) {
        zip_stat_t st;
        ASSERT_EQ(zip_stat_index(archive, static_cast<zip_uint64_t>(i), 0, &st), 0);
        std::string name = st.name;
        // Names ending in '/' are folder entries; they are skipped because ReadTree lists files
        // only.
        if (!name.empty() && name.back() == '/') continue;
        EXPECT_EQ(st.comp_method, ZIP_CM_DEFLATE) << name;
        zip_file_t* file = zip_fopen_index(archive, static_cast<zip_uint64_t>(i), 0);
        ASSERT_NE(file, nullptr) << name;
        // The string gets the full uncompressed size up front so that one read can fill it; a
        // shorter read fails the comparison below.
        std::string data(static_cast<size_t>(st.size), '\0');
        EXPECT_EQ(zip_fread(file, data.data(), st.size), static_cast<zip_int64_t>(st.size));
        zip_fclose(file);
        unpacked[name] = data;
    }
    zip_close(archive);
    FileMap staged = ReadTree(fs::path(TEST_BINARY_DIR) / L"skins" / L"resources_skin" / L"package");
    // Naming two files that must be present keeps a comparison of two empty maps from passing.
    EXPECT_TRUE(staged.count("Layout/Layout.xml") && staged.count("Image/BkViewInit@200.png"));
    EXPECT_EQ(unpacked, staged);
}

// A 7z archive read from memory through the SDK's look-ahead stream.
struct MemorySeekStream {
    // The SDK hands the callbacks a pointer to this member only, and Z7_CONTAINER_FROM_VTBL
    // computes the enclosing object from it.
    ISeekInStream vt;
    // Borrowed, so the archive bytes must outlive the stream.
    const std::string* data;
    // Stays between 0 and data->size(): MemoryRead clamps to the end and MemorySeek refuses
    // anything outside, so the subtraction in MemoryRead cannot wrap.
    size_t pos;
};

// On entry *size is the wanted count, on return the delivered one. With 10 bytes of data and pos
// 8, a request for 4 delivers 2; at the end it delivers 0 and still returns SZ_OK.
SRes MemoryRead(ISeekInStreamPtr p, void* buf, size_t* size) {
    auto* s = Z7_CONTAINER_FROM_VTBL(p, MemorySeekStream, vt);
    size_t n = std::min(*size, s->data->size() - s->pos);
    memcpy(buf, s->data->data() + s->pos, n);
    s->pos += n;
    *size = n;
    return SZ_OK;
}

// On entry *pos is an offset from origin, on return the new absolute position. An offset of 0 from
// the end therefore yields the data's size.
SRes MemorySeek(ISeekInStreamPtr p, Int64* pos, ESzSeek origin) {
    auto* s = Z7_CONTAINER_FROM_VTBL(p, MemorySeekStream, vt);
    Int64 base = origin == SZ_SEEK_SET ? 0 : origin == SZ_SEEK_CUR ? static_cast<Int64>(s->pos)
                                                                    : static_cast<Int64>(s->data->size());
    Int64 target = base + *pos;
    // The position just past the last byte is allowed. A refused seek leaves both s->pos and *pos
    // unchanged.
    if (target < 0 || target > static_cast<Int64>(s->data->size())) return SZ_ERROR_PARAM;
    s->pos = static_cast<size_t>(target);
    *pos = target;
    return SZ_OK;
}

void* AllocBytes(ISzAllocPtr, size_t size) { return malloc(size); }
void FreeBytes(ISzAllocPtr, void* address) { free(address); }
const ISzAlloc kAlloc = {AllocBytes, FreeBytes};

// Returns the files under the same kind of keys as ReadTree. An error is reported through EXPECT
// and ends the loop, so the map then holds only the files extracted before it.
FileMap Unpack7z(const std::string& archiveBytes) {
    MemorySeekStream stream{{MemoryRead, MemorySeek}, &archiveBytes, 0};
    CLookToRead2 look{};
    LookToRead2_CreateVTable(&look, False);
    std::string lookBuffer(1 << 16, '\0');
    look.buf = reinterpret_cast<Byte*>(lookBuffer.data());
    look.bufSize = lookBuffer.size();
    look.realStream = &stream.vt;
    // Resets the look-ahead position and fill count; it belongs after the set-up and before the
    // first read.
    LookToRead2_INIT(&look);
    // The SDK checks CRCs against this table, so it has to be filled before the archive is opened.
    CrcGenerateTable();

    FileMap files;
    CSzArEx db;
    SzArEx_Init(&db);
    SRes res = SzArEx_Open(&db, &look.vt, &kAlloc, &kAlloc);
    EXPECT_EQ(res, SZ_OK);
    // These three variables are the SDK's cache of the last unpacked block and must survive from
    // one call to the next. 0xFFFFFFFF means no block yet; files of the same block are then served
    // without unpacking it again.
    UInt32 blockIndex = 0xFFFFFFFF;
    Byte* outBuffer = nullptr;
    size_t outBufferSize = 0;
    for (UInt32 i = 0; res == SZ_OK && i < db.NumFiles; ++i) {
        if (SzArEx_IsDir(&db, i)) continue;
        // The first call, without a buffer, returns the length including the terminator: 6 for
        // "a.txt". The second fills the string, and pop_back drops the terminator.
        std::u16string name(SzArEx_GetFileNameUtf16(&db, i, nullptr), u'\0');
        SzArEx_GetFileNameUtf16(&db, i, reinterpret_cast<UInt16*>(name.data()));
        name.pop_back();
        size_t offset = 0, size = 0;
        res = SzArEx_Extract(&db, &look.vt, i, &blockIndex, &outBuffer, &outBufferSize, &offset,
                             &size, &kAlloc, &kAlloc);
        EXPECT_EQ(res, SZ_OK);
        std::string key = fs::path(name).generic_u8string();
        // The file is only a slice of the shared buffer, which a later extraction may replace, so
        // its bytes are copied out now.
        if (res == SZ_OK) files[key] = std::string(reinterpret_cast<char*>(outBuffer) + offset, size);
    }
    // The buffer came from kAlloc during extraction, so it is freed through kAlloc, once, after
    // the loop.
    ISzAlloc_Free(&kAlloc, outBuffer);
    SzArEx_Free(&db, &kAlloc);
    return files;
}

// The payload is the staged sample product (its programs and libraries and product/files)
// and, at its top level, the uninstaller that add_installer() built for it: the sample
// product stages no uninstaller of its own.
TEST(SampleInstaller, PayloadIsTheStagedProductAndTheBundledUninstallerWithItsFirstTwoBytesExchanged) {
    std::string payload = Resource(L"_7Z", L"APP.7Z");
    ASSERT_GT(payload.size(), 6u);
    EXPECT_EQ(payload.substr(0, 6), std::string("z7\xBC\xAF\x27\x1C", 6));
    // Restores the "7z" signature; without it SzArEx_Open would not recognise the archive.
    std::swap(payload[0], payload[1]);
    FileMap expected = ReadTree(fs::path(TEST_BINARY_DIR) / L"product" / L"payload");
    // The key must still be free, or the assignment below would silently replace a staged file.
    ASSERT_EQ(expected.count("Uninstall.exe"), 0u) << "the sample product stages an uninstaller itself";
    std::ifstream uninstaller(fs::path(TEST_BUNDLED_UNINSTALLER), std::ios::binary);
    ASSERT_TRUE(uninstaller) << "no bundled uninstaller";
    expected["Uninstall.exe"] = std::string(std::istreambuf_iterator<char>(uninstaller), {});
    EXPECT_GT(expected["Uninstall.exe"].size(), 100000u);
    const FileMap unpacked = Unpack7z(payload);
    // Comparing names first shows which file is missing or extra. The maps are sorted by key, so
    // both lists come in the same order.
    auto names = [](const FileMap& files) {
        std::vector<std::string> list;
        for (const auto& entry : files) list.push_back(entry.first);
        return list;
    };
    EXPECT_EQ(names(unpacked), names(expected));
    // Comparing inside EXPECT_TRUE keeps a mismatch from printing whole file contents.
    EXPECT_TRUE(unpacked == expected) << "a file's bytes differ";
}

TEST(SampleInstaller, CarriesIconGroupAndProductVersion) {
    EXPECT_TRUE(ReadModuleResource(TEST_SETUP_EXE, RT_GROUP_ICON, MAKEINTRESOURCEW(128)).has_value());
    DWORD ignored = 0;
    DWORD size = GetFileVersionInfoSizeW(TEST_SETUP_EXE, &ignored);
    ASSERT_GT(size, 0u);
    // VerQueryValueW returns a pointer into this block, so it must live as long as info is used.
    std::string block(size, '\0');
    ASSERT_TRUE(GetFileVersionInfoW(TEST_SETUP_EXE, 0, size, block.data()));
    VS_FIXEDFILEINFO* info = nullptr;
    UINT infoSize = 0;
    ASSERT_TRUE(VerQueryValueW(block.data(), L"\\", reinterpret_cast<void**>(&info), &infoSize));
    // Each DWORD packs two parts, the higher one in its upper 16 bits: 1.0 gives 0x00010000 and
    // 0.48 gives 0x00000030, together 1.0.0.48.
    EXPECT_EQ(info->dwProductVersionMS, (1u << 16) | 0u);
    EXPECT_EQ(info->dwProductVersionLS, (0u << 16) | 48u);
}

}  // namespace
