// File host functions in the cases a Lua script cannot set up: read-only files, the process's
// current directory inside a tree being deleted, links inside a tree, deletion at restart.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "engine_script.h"
#include "platform/unique_resource.h"
#include "script/directory_removal.h"

namespace {

using filetests::EngineScript;
using filetests::LuaString;

// Tests the file and tree functions on disk states prepared through the Windows API, partly
// through Lua calls and partly by calling script::DeleteDirectoriesEx and DeleteDirectories
// directly, where a callback receives the failures. Each test builds its files under root_, runs
// one operation and then looks at what is left on disk and, where it matters, at the debug lines.
// Some tests change state of the whole process or machine, namely the current directory and the
// list of deletions pending at restart; the fixture and the last test put these back.
bool Exists(const std::wstring& path) { return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

class FileAttributes : public testing::Test {
protected:
    void SetUp() override { root_ = filetests::MakeScratchFolder(L"attributes"); }
    void TearDown() override {
        // Windows does not remove a directory that is a process's current one, so the process
        // leaves the scratch tree before it is deleted.
        SetCurrentDirectoryW(filetests::ProgramFolder().c_str());
        filetests::RemoveTree(root_);
    }
    // The name may contain subfolders, which must exist already. The attribute is set after
    // writing, because a read-only file cannot be opened for writing.
    std::wstring MakeReadOnly(const std::wstring& name) {
        std::wstring path = root_ + L"\\" + name;
        filetests::WriteFile(path, "read-only");
        SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_READONLY);
        return path;
    }
    std::wstring root_;
    EngineScript engine_;
};

// A file held open without any sharing can be neither moved nor renamed: both report false
// and the file stays where it was (the shell's own answer is not taken on trust).
TEST_F(FileAttributes, AFileHeldWithoutSharingIsNotReportedMoved) {
    std::wstring source = root_ + L"\\held.txt";
    filetests::WriteFile(source, "held");
    // A share mode of 0 refuses any further open, including the delete access that a move or
    // rename needs.
    platform::UniqueHandle held(CreateFileW(source.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr));
    ASSERT_TRUE(static_cast<bool>(held));
    for (const char* function : {"Lua_MoveFile", "Lua_RenameFile"}) {
        std::wstring destination = root_ + L"\\moved-" + std::wstring(function, function + strlen(function)) + L".txt";
        std::string call = std::string("return ") + function + "(" + LuaString(source) + ", " + LuaString(destination) + ")";
        EXPECT_EQ(std::vector<std::string>{"false"}, engine_.Results(call)) << function;
        EXPECT_TRUE(Exists(source)) << function;
    }
}

// One function to run, whether the source is still there afterwards, and the file name it should
// produce under root_.
struct ReadOnlyCase {
    const char* function;
    bool sourceStays;
    const wchar_t* destination;
};

// (Wine's shell refuses to delete a read-only file, where Windows deletes it without asking
// under FOF_NOCONFIRMATION; the shell deletes are not tested on one here.)
TEST_F(FileAttributes, ReadOnlyFilesAreCopiedMovedAndRenamed) {
    const ReadOnlyCase cases[] = {
        {"Lua_CopyFile", true, L"copy.txt"},
        {"Lua_MoveFile", false, L"moved.txt"},
        {"Lua_RenameFile", false, L"renamed.txt"},
    };
    for (const ReadOnlyCase& c : cases) {
        // Made anew for each case, since moving and renaming take the source away.
        std::wstring source = MakeReadOnly(L"source.txt");
        std::wstring destination = root_ + L"\\" + c.destination;
        std::string call = std::string("return ") + c.function + "(" + LuaString(source) + ", " + LuaString(destination) + ")";
        EXPECT_EQ(std::vector<std::string>{"true"}, engine_.Results(call)) << c.function;
        EXPECT_EQ(c.sourceStays, Exists(source)) << c.function;
        EXPECT_TRUE(Exists(destination)) << c.function;
        // After the copy the read-only source is still there, and DeleteFileW would refuse it with
        // that attribute. After a move or rename there is nothing left, and both calls fail
        // without effect.
        SetFileAttributesW(source.c_str(), FILE_ATTRIBUTE_NORMAL);
        DeleteFileW(source.c_str());
    }
}

TEST_F(FileAttributes, TreeDeletionClearsReadOnlyButASingleFileStays) {
    CreateDirectoryW((root_ + L"\\tree").c_str(), nullptr);
    CreateDirectoryW((root_ + L"\\tree\\sub").c_str(), nullptr);
    MakeReadOnly(L"tree\\ro.txt");
    MakeReadOnly(L"tree\\sub\\ro2.txt");
    // The function returns no values, so an empty list is expected. A Lua error would add an
    // "error: " entry and fail the same comparison.
    EXPECT_EQ(std::vector<std::string>{}, engine_.Results("return Lua_DelFileRecursive(" + LuaString(root_ + L"\\tree") + ")"));
    EXPECT_FALSE(Exists(root_ + L"\\tree"));

    std::wstring single = MakeReadOnly(L"single.txt");
    // Given a file in place of a folder, the function neither deletes it nor clears its attribute,
    // and it raises no error.
    EXPECT_EQ(std::vector<std::string>{}, engine_.Results("return Lua_DelFileRecursive(" + LuaString(single) + ")"));
    EXPECT_TRUE(Exists(single));
    EXPECT_EQ(FILE_ATTRIBUTE_READONLY, GetFileAttributesW(single.c_str()) & FILE_ATTRIBUTE_READONLY);
    SetFileAttributesW(single.c_str(), FILE_ATTRIBUTE_NORMAL);
}

TEST_F(FileAttributes, DeletingTheCurrentDirectoryMovesToItsParentFirst) {
    std::wstring tree = root_ + L"\\cwd";
    CreateDirectoryW(tree.c_str(), nullptr);
    CreateDirectoryW((tree + L"\\inner").c_str(), nullptr);
    filetests::WriteFile(tree + L"\\inner\\f.txt", "x");
    // The current directory is two levels below root_, so it has to move up twice: from inner to
    // cwd, then from cwd to root_.
    ASSERT_TRUE(SetCurrentDirectoryW((tree + L"\\inner").c_str()));
    engine_.Results("return Lua_DelFileRecursive(" + LuaString(tree) + ")");
    EXPECT_FALSE(Exists(tree));
    wchar_t current[MAX_PATH] = {};
    GetCurrentDirectoryW(MAX_PATH, current);
    EXPECT_EQ(root_, current);  // inner's parent first, then the tree's own parent
}

TEST_F(FileAttributes, ALockedFileIsReportedWithItsErrorAndTheRestGoes) {
    std::wstring tree = root_ + L"\\locked";
    CreateDirectoryW(tree.c_str(), nullptr);
    CreateDirectoryW((tree + L"\\a").c_str(), nullptr);
    filetests::WriteFile(tree + L"\\a\\held.txt", "x");
    filetests::WriteFile(tree + L"\\a\\free.txt", "x");
    filetests::WriteFile(tree + L"\\top.txt", "x");
    platform::UniqueHandle held(CreateFileW((tree + L"\\a\\held.txt").c_str(), GENERIC_READ,
                                            FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr));
    ASSERT_TRUE(held);
    std::vector<std::pair<std::wstring, uint32_t>> failures;
    script::DeleteDirectoriesEx(tree, [&](const std::wstring& path, uint32_t error) {
        failures.emplace_back(path, error);
        // The callback returns 0 and the deletion goes on: free.txt and top.txt are gone although
        // held.txt failed.
        return 0;
    });
    // The folders a and locked cannot go while held.txt is inside them, yet the callback hears of
    // the file alone.
    ASSERT_EQ(1u, failures.size());
    EXPECT_EQ(tree + L"\\a\\held.txt", failures[0].first);
    // 32 is ERROR_SHARING_VIOLATION: the handle above does not share deletion.
    EXPECT_EQ(32u, failures[0].second);
    EXPECT_FALSE(Exists(tree + L"\\a\\free.txt"));
    EXPECT_FALSE(Exists(tree + L"\\top.txt"));
    EXPECT_TRUE(Exists(tree + L"\\a\\held.txt"));
    std::vector<std::wstring> lines = engine_.TakeLines();
    // One line for each directory entered, parent before child, and none for the failed file.
    // These lines carry no line break at the end.
    ASSERT_EQ(2u, lines.size());
    EXPECT_EQ(L"ky ORVScriptEngine::DeleteDirectoriesEx " + tree, lines[0]);
    EXPECT_EQ(L"ky ORVScriptEngine::DeleteDirectoriesEx " + tree + L"\\a", lines[1]);
    // With the handle closed, a second run removes what the first had to leave.
    held.reset();
    script::DeleteDirectories(tree);  // an empty callback is not needed
    EXPECT_FALSE(Exists(tree));
}

TEST_F(FileAttributes, ARelativeTreePathIsDeletedThroughAbsoluteEntryPaths) {
    CreateDirectoryW((root_ + L"\\rel").c_str(), nullptr);
    filetests::WriteFile(root_ + L"\\rel\\f.txt", "x");
    // "rel" is resolved against the current directory, so that must be root_ before the call;
    // TearDown moves away again.
    ASSERT_TRUE(SetCurrentDirectoryW(root_.c_str()));
    std::vector<std::wstring> failed;
    script::DeleteDirectoriesEx(L"rel", [&](const std::wstring& path, uint32_t) {
        failed.push_back(path);
        return 0;
    });
    EXPECT_TRUE(failed.empty());
    EXPECT_FALSE(Exists(root_ + L"\\rel"));
}

// A link inside the tree is removed as a link; what it points to is left alone.
TEST_F(FileAttributes, ALinkInsideTheTreeIsNotFollowed) {
    std::wstring outside = root_ + L"\\outside";
    CreateDirectoryW(outside.c_str(), nullptr);
    filetests::WriteFile(outside + L"\\keep.txt", "x");
    std::wstring tree = root_ + L"\\linked";
    CreateDirectoryW(tree.c_str(), nullptr);
    // Creating a symbolic link can need a privilege the account lacks, so the test is skipped and
    // not failed.
    if (!CreateSymbolicLinkW((tree + L"\\link").c_str(), outside.c_str(), SYMBOLIC_LINK_FLAG_DIRECTORY))
        GTEST_SKIP() << "no directory links here (error " << GetLastError() << ")";
    ASSERT_NE(0u, GetFileAttributesW((tree + L"\\link").c_str()) & FILE_ATTRIBUTE_REPARSE_POINT);
    // If the file cannot be reached through the link, its survival would prove nothing about the
    // deletion.
    if (!Exists(tree + L"\\link\\keep.txt")) GTEST_SKIP() << "links are not followed here";
    script::DeleteDirectories(tree);
    EXPECT_TRUE(Exists(outside + L"\\keep.txt"));
    EXPECT_FALSE(Exists(tree));
}

TEST_F(FileAttributes, DeletionAtRestartIsRecorded) {
    std::wstring file = root_ + L"\\later.txt";
    filetests::WriteFile(file, "x");
    EXPECT_EQ(std::vector<std::string>{"true"},
              engine_.Results("return Lua_DeleteFileAfterReboot(" + LuaString(file) + ")"));
    HKEY key = nullptr;
    // Writing access is requested from the start, because the test later takes its own entry out
    // of the list again. An account without that right fails here.
    ASSERT_EQ(ERROR_SUCCESS, RegOpenKeyExW(HKEY_LOCAL_MACHINE, L"System\\CurrentControlSet\\Control\\Session Manager",
                                           0, KEY_READ | KEY_SET_VALUE, &key));
    platform::UniqueHKey owner(key);
    std::vector<wchar_t> data(65536, L'\0');
    // The buffer is zero-filled and its last two characters are withheld from the size, so the
    // strings read below end in nulls even if the stored data does not.
    DWORD size = static_cast<DWORD>((data.size() - 2) * sizeof(wchar_t));
    ASSERT_EQ(ERROR_SUCCESS, RegQueryValueExW(key, L"PendingFileRenameOperations", nullptr, nullptr,
                                              reinterpret_cast<BYTE*>(data.data()), &size));
    // Pairs of source and (empty) target, each prefixed with \??\.
    std::vector<std::wstring> entries;
    // Empty strings are kept as entries, since an empty target means deletion and would look like
    // the end of an ordinary string list. A list with one deletion gives three entries: the
    // source, the empty target and the final terminator.
    for (const wchar_t* p = data.data(); p < data.data() + size / sizeof(wchar_t); p += wcslen(p) + 1)
        entries.push_back(p);
    bool found = false;
    std::vector<wchar_t> kept;
    // Stepping by two keeps sources and targets together. With the three entries of a single
    // deletion, i = 0 is handled and i = 2 stops the loop, which drops the terminator.
    for (size_t i = 0; i + 1 < entries.size(); i += 2) {
        if (entries[i] == L"\\??\\" + file && entries[i + 1].empty()) {
            found = true;
            continue;
        }
        // Pairs of other programs are copied back unchanged and in order, each string with its
        // null.
        for (size_t j : {i, i + 1}) {
            kept.insert(kept.end(), entries[j].begin(), entries[j].end());
            kept.push_back(L'\0');
        }
    }
    EXPECT_TRUE(found);
    // Leave the machine's pending list as it was.
    kept.push_back(L'\0');
    // A size of 1 means that just the terminator is left because this test's pair was the whole
    // list. The value is then deleted, not written back as an empty list.
    if (kept.size() > 1)
        RegSetValueExW(key, L"PendingFileRenameOperations", 0, REG_MULTI_SZ, reinterpret_cast<BYTE*>(kept.data()),
                       static_cast<DWORD>(kept.size() * sizeof(wchar_t)));
    else
        RegDeleteValueW(key, L"PendingFileRenameOperations");
}

}  // namespace
