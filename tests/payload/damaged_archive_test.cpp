// Damaged archives, made from good ones, give the decoder's code, write no damaged data and
// nothing outside the target folder; a bounded randomised run asserts the same.
#include <gtest/gtest.h>

#include <chrono>
#include <random>
#include <set>
#include <string>

#include "payload/extract_7z.h"
#include "payload_test_support.h"

namespace payloadtest {
namespace {

// Every file that was written carries its archived contents, and only known names exist.
void ExpectOnlyGoodFiles(const Tree& written, const Tree& good) {
    for (const auto& [path, contents] : written) {
        SCOPED_TRACE(path);
        auto it = good.find(path);
        ASSERT_NE(it, good.end()) << "unexpected entry";
        EXPECT_EQ(contents, it->second);
    }
}

std::string Flipped(std::string bytes, size_t at) {
    bytes[at] = static_cast<char>(bytes[at] ^ 0x55);
    return bytes;
}

struct DamageCase {
    const char* what;
    std::string archive;
    std::set<int> results;  // the decoder may name some damage in more than one way
};

TEST(DamagedArchive, TableOfDamageGivesTheDecodersCode) {
    const std::string basic = ReadBytes(DataPath(L"basic.7z"));
    const std::string copy = ReadBytes(DataPath(L"copy.7z"));
    const std::string plainHeader = ReadBytes(DataPath(L"names.7z"));
    ASSERT_GT(basic.size(), 1000u);
    ASSERT_NE(copy.find("read-only file"), std::string::npos);
    const DamageCase cases[] = {
        {"wrong signature", Flipped(basic, 0), {SZ_ERROR_NO_ARCHIVE}},
        {"not an archive at all", std::string(4096, 'x'), {SZ_ERROR_NO_ARCHIVE}},
        {"truncated to nothing", std::string(), {SZ_ERROR_NO_ARCHIVE}},
        {"truncated inside the start header", basic.substr(0, 20), {SZ_ERROR_NO_ARCHIVE}},
        {"truncated after the start header", basic.substr(0, 32), {SZ_ERROR_INPUT_EOF}},
        {"truncated in the middle", basic.substr(0, basic.size() / 2), {SZ_ERROR_INPUT_EOF}},
        {"truncated by one byte", basic.substr(0, basic.size() - 1), {SZ_ERROR_INPUT_EOF}},
        {"flipped byte in stored data", Flipped(copy, 32 + 40), {SZ_ERROR_CRC}},
        // the damaged file is created read-only, as the archive stores it, and still removed
        {"flipped byte in a read-only file's stored data", Flipped(copy, copy.find("read-only file")), {SZ_ERROR_CRC}},
        {"flipped byte in packed data", Flipped(basic, 32 + 200), {SZ_ERROR_DATA, SZ_ERROR_CRC}},
        {"flipped byte in the start header", Flipped(basic, 14), {SZ_ERROR_CRC}},
        {"flipped byte in a plain header", Flipped(plainHeader, plainHeader.size() - 20), {SZ_ERROR_ARCHIVE}},
        {"flipped byte in a packed header", Flipped(basic, basic.size() - 60), {SZ_ERROR_DATA, SZ_ERROR_CRC}},
        {"unsupported method", ReadBytes(DataPath(L"deflate.7z")), {SZ_ERROR_UNSUPPORTED}},
    };
    const Tree good = BasicTree();
    Tree goodNames = ReadTree(DataPath(L"in\\names"));
    goodNames.insert(good.begin(), good.end());
    for (const DamageCase& c : cases) {
        SCOPED_TRACE(c.what);
        ScratchFolder scratch;
        std::wstring target = scratch.Folder(L"target");
        int result = ExtractBytes(c.archive, target);
        EXPECT_TRUE(c.results.count(result)) << "result " << result;
        Tree around = ReadTree(scratch.Path());
        EXPECT_EQ(around.begin()->first, L"target\\");
        ExpectOnlyGoodFiles(ReadTree(target), goodNames);
        for (const auto& entry : around) EXPECT_EQ(entry.first.rfind(L"target\\", 0), 0u) << "outside the target";
    }
}

// Random damage to a small archive: the result is a decoder code or success, success means
// the exact tree, and nothing outside the target folder is touched.
TEST(DamagedArchive, RandomMutationsAreRefusedCleanly) {
    const std::string basic = ReadBytes(DataPath(L"basic.7z"));
    const Tree good = BasicTree();
    std::mt19937 random(20261213);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(40);
    ScratchFolder scratch;
    int failures = 0;
    int runs = 0;
    for (; runs < 300 && std::chrono::steady_clock::now() < deadline; ++runs) {
        std::string archive = basic;
        switch (random() % 3) {
        case 0:  // a few flipped bytes
            for (int n = 1 + random() % 4; n > 0; --n) archive[random() % archive.size()] ^= 1 << (random() % 8);
            break;
        case 1:  // truncation
            archive.resize(random() % archive.size());
            break;
        default: {  // a run of random bytes
            size_t at = random() % archive.size();
            size_t length = std::min<size_t>(1 + random() % 16, archive.size() - at);
            for (size_t i = 0; i < length; ++i) archive[at + i] = static_cast<char>(random());
        }
        }
        SCOPED_TRACE("mutation " + std::to_string(runs));
        std::wstring target = scratch.Folder(L"t");
        int result = ExtractBytes(archive, target);
        EXPECT_TRUE(result >= 0 && result <= SZ_ERROR_NO_ARCHIVE) << "result " << result;
        Tree written = ReadTree(target);
        if (result == 0) EXPECT_EQ(written, good);
        else ExpectOnlyGoodFiles(written, good);
        failures += result != 0;
        RemoveTree(target);
        ASSERT_TRUE(ReadTree(scratch.Path()).empty()) << "something was written outside the target";
    }
    EXPECT_GE(runs, 100);
    EXPECT_GT(failures, runs / 2);
}

}  // namespace
}  // namespace payloadtest
