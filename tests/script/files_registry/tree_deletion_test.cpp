// Tree deletion named by a relative path whose full form is longer than MAX_PATH: every
// entry is deleted inside the named folder, never beside the drive's root.
#include <gtest/gtest.h>

#include <windows.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "script/directory_removal.h"

namespace fs = std::filesystem;

namespace {

TEST(DeleteDirectories, ARelativeFolderUnderALongCurrentFolderStaysInsideIt) {
    const std::wstring id = std::to_wstring(GetCurrentProcessId());
    // An unrelated folder in the root of the current drive, named like an entry of the tree.
    const fs::path unrelated = L"C:\\h3_decoy_" + id;
    fs::create_directories(unrelated);
    { std::ofstream(unrelated / L"keep.txt") << "not part of the tree"; }

    // Current folder of about 200 units, the relative tree name 80 more: over MAX_PATH in full.
    const fs::path base = L"C:\\h3_long_" + id;
    const fs::path current = base / std::wstring(90, L'c') / std::wstring(90, L'd');
    const std::wstring relative = std::wstring(80, L't');
    fs::create_directories(current / relative / (L"h3_decoy_" + id));
    { std::ofstream(current / relative / (L"h3_decoy_" + id) / L"inner.txt") << "in the tree"; }
    { std::ofstream(current / relative / L"top.txt") << "in the tree"; }
    ASSERT_GT((current / relative).wstring().size(), static_cast<size_t>(MAX_PATH));

    const fs::path before = fs::current_path();
    ASSERT_TRUE(SetCurrentDirectoryW(current.c_str()));
    script::DeleteDirectories(relative);
    SetCurrentDirectoryW(before.c_str());

    EXPECT_TRUE(fs::exists(unrelated / L"keep.txt")) << "a folder outside the tree was deleted";
    EXPECT_FALSE(fs::exists(current / relative)) << "the tree is deleted in full";
    std::error_code ignored;
    fs::remove_all(unrelated, ignored);
    fs::remove_all(base, ignored);
}

}  // namespace
