// The folders of an extraction are created once each: entries that share a folder do not
// create it again. Observed on the disk: a folder removed after its first entry stays away
// when a later entry of the same folder is placed, while a folder not seen before appears.
#include <gtest/gtest.h>

#include <windows.h>

#include <string>

#include "payload/target_folders.h"
#include "payload_test_support.h"

namespace payloadtest {
namespace {

bool IsFolder(const std::wstring& path) {
    DWORD attributes = GetFileAttributesW(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

TEST(TargetFolders, AFolderSharedByEntriesIsCreatedOnce) {
    ScratchFolder scratch;
    const std::wstring target = scratch.Folder(L"target");
    payload::TargetFolders folders(target.size() + 1);
    std::wstring link;

    // Names as the archive stores them ('/'); the parents come back with '\'.
    std::wstring first = target + L"\\a/b/1.txt";
    ASSERT_TRUE(folders.CreateParents(first.data(), &link));
    EXPECT_EQ(first, target + L"\\a\\b\\1.txt");
    ASSERT_TRUE(IsFolder(target + L"\\a\\b"));

    ASSERT_TRUE(RemoveDirectoryW((target + L"\\a\\b").c_str()));
    std::wstring second = target + L"\\a/b/2.txt";
    ASSERT_TRUE(folders.CreateParents(second.data(), &link));
    EXPECT_FALSE(IsFolder(target + L"\\a\\b")) << "a\\b was created a second time";
    // An empty-folder entry for a folder already made is not created again either.
    ASSERT_TRUE(folders.CreateFolder((target + L"\\a\\b").c_str(), &link));
    EXPECT_FALSE(IsFolder(target + L"\\a\\b")) << "a\\b was created a second time";

    std::wstring third = target + L"\\a/c/3.txt";
    ASSERT_TRUE(folders.CreateParents(third.data(), &link));
    EXPECT_TRUE(IsFolder(target + L"\\a\\c"));
    EXPECT_TRUE(link.empty());
}

}  // namespace
}  // namespace payloadtest
