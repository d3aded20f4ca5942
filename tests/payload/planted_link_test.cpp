// Links planted inside the target folder (a junction or a symbolic link, to a folder or to a
// file) are never followed: the entry that would pass through one is refused with 16
// before anything is written through it, and what the link points to stays untouched.
#include <gtest/gtest.h>

#include <string>

#include "payload/extract_7z.h"
#include "payload_test_support.h"

namespace payloadtest {
namespace {

struct LinkCase {
    const wchar_t* link;  // inside the target; basic.7z holds a/b/c.txt, a/list.txt, emptydir, top.txt, ...
    bool toFolder;
};

// Plants the link in a fresh target and extracts basic.7z into it: refused with 16, the
// debug line names the link, and the folder outside keeps exactly what it had.
void ExpectRefused(const LinkCase& c) {
    SCOPED_TRACE(c.link);
    ScratchFolder scratch;
    std::wstring target = scratch.Folder(L"target");
    std::wstring outside = scratch.Folder(L"outside");
    ASSERT_TRUE(WriteBytes(outside + L"\\victim.txt", "keep me"));
    std::wstring link = target + L"\\" + c.link;
    if (std::wstring(c.link).find(L'\\') != std::wstring::npos) scratch.Folder(L"target\\a");
    if (!PlantLink(link, c.toFolder ? outside : outside + L"\\victim.txt", c.toFolder)) {
        GTEST_SKIP() << "no " << (c.toFolder ? "folder" : "file") << " links can be planted here";
    }
    DebugLineCapture lines;
    EXPECT_EQ(ExtractBytes(ReadBytes(DataPath(L"basic.7z")), target), payload::kExtractRefusedEntry);
    EXPECT_EQ(ReadTree(outside), (Tree{{L"victim.txt", "keep me"}}));
    bool named = false;
    for (const std::wstring& line : lines.Lines()) {
        named = named || line.find(L" meets the link " + link + L", refused!") != std::wstring::npos;
    }
    EXPECT_TRUE(named) << "no debug line names the link";
}

TEST(PlantedLink, FolderLinksAreNotFollowed) {
    for (const LinkCase& c : {LinkCase{L"a", true}, LinkCase{L"a\\b", true}, LinkCase{L"emptydir", true}}) {
        ExpectRefused(c);
        if (::testing::Test::IsSkipped() || ::testing::Test::HasFatalFailure()) return;
    }
}

// Wine shows a host link to a file as a plain file, so this one runs on Windows only.
TEST(PlantedLink, FileLinksAreNotWrittenThrough) { ExpectRefused({L"top.txt", false}); }

}  // namespace
}  // namespace payloadtest
