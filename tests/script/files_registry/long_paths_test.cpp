// Paths longer than MAX_PATH through the host functions: each is handled in full or refused
// with a clear result, never cut. A cut shows as an entry named by the first 259 units of
// the path (the shell's folder creation made such a folder and reported success) or as an
// answer that names another folder.
#include <gtest/gtest.h>

#include <windows.h>

#include <filesystem>
#include <string>
#include <vector>

#include "engine_script.h"
#include "platform/long_paths.h"
#include "platform/text.h"
#include "script/directory_removal.h"

namespace fs = std::filesystem;

namespace {

using filetests::EngineScript;
using filetests::LuaString;

// A scratch folder and, below it, a folder whose path passes MAX_PATH inside its last
// level, so that a path cut at 259 units names a different entry beside it.
class LongPaths : public testing::Test {
protected:
    void SetUp() override {
        root_ = filetests::MakeScratchFolder(L"long");
        // What an earlier run left: the shell's deletion used above stops at MAX_PATH.
        script::DeleteDirectories(root_);
        ASSERT_TRUE(CreateDirectoryW(root_.c_str(), nullptr));
        parent_ = root_ + L"\\" + std::wstring(120, L'p');
        deep_ = parent_ + L"\\" + std::wstring(200, L'd');
        ASSERT_GT(deep_.size(), static_cast<size_t>(MAX_PATH));
        ASSERT_LT(parent_.size(), static_cast<size_t>(MAX_PATH - 12));
    }
    // The tree routine under test takes long paths; std::filesystem does not.
    void TearDown() override { script::DeleteDirectories(root_); }
    // The entries of folder, by name.
    static bool Exists(const std::wstring& path) { return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES; }
    static std::vector<std::wstring> Entries(const std::wstring& folder) {
        std::vector<std::wstring> names;
        std::error_code error;
        for (const auto& entry : fs::directory_iterator(folder, error)) names.push_back(entry.path().filename());
        return names;
    }
    std::wstring root_, parent_, deep_;
};

// Folder creation: the folder itself, a move's missing destination folder, a shortcut's
// missing folder. The shell's creation made a folder named by the first 259 units instead.
TEST_F(LongPaths, FoldersAreCreatedWholeOrNotAtAll) {
    const std::wstring source = root_ + L"\\moved.txt";
    filetests::WriteFile(source, "moved");
    const std::wstring target = root_ + L"\\app.exe";
    filetests::WriteFile(target, "app");
    struct Case {
        const char* what;
        std::string call;
        std::wstring made;  // what must exist afterwards
    } cases[] = {
        {"Lua_CreateDirectory", "return Lua_CreateDirectory(" + LuaString(deep_ + L"\\a") + ")", deep_ + L"\\a"},
        {"Lua_MoveFile", "return Lua_MoveFile(" + LuaString(source) + ", " + LuaString(deep_ + L"\\b\\moved.txt") + ")",
         deep_ + L"\\b\\moved.txt"},
        {"Lua_CreateShortcut",
         "return Lua_CreateShortcut(" + LuaString(target) + ", " + LuaString(deep_ + L"\\c\\app.lnk") + ")",
         deep_ + L"\\c\\app.lnk"},
    };
    EngineScript engine;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(engine.Results(c.call), std::vector<std::string>{"true"});
        EXPECT_TRUE(Exists(c.made)) << "made in full";
        EXPECT_EQ(Entries(parent_), std::vector<std::wstring>{std::wstring(200, L'd')})
            << "nothing beside the long folder, no folder of the first 259 units";
    }
    EXPECT_FALSE(Exists(source));
}

// Names beside a file in a long folder: the unique name and the temporary file stay in that
// folder (the unique name was made from the first 259 units; the temporary name overran its
// buffer).
TEST_F(LongPaths, NewNamesStayInTheLongFolder) {
    ASSERT_TRUE(platform::CreateFolderTree(deep_));
    filetests::WriteFile(deep_ + L"\\file.txt", "x");
    filetests::WriteFile(deep_ + L"\\file (2).txt", "x");
    // A folder of over a thousand units: a MAX_PATH buffer overrun that far does not go unseen.
    std::wstring deeper = deep_;
    for (int level = 0; level < 4; ++level) deeper += L"\\" + std::wstring(200, wchar_t(L'e' + level));
    ASSERT_TRUE(platform::CreateFolderTree(deeper));

    EngineScript engine;
    EXPECT_EQ(engine.Results("return Lua_PathYetAnotherMakeUniqueName(" + LuaString(deep_ + L"\\file.txt") + ")"),
              std::vector<std::string>{filetests::Utf8(deep_ + L"\\file (3).txt")});
    EXPECT_EQ(engine.Results("return Lua_PathYetAnotherMakeUniqueName(" + LuaString(deep_ + L"\\") + ")"),
              std::vector<std::string>{filetests::Utf8(deep_ + L" (2)")})
        << "a folder named with its trailing backslash gets a name beside it";

    for (const std::wstring& folder : {deep_, deeper}) {
        std::vector<std::string> name = engine.Results("return Lua_GetTempFileName(" + LuaString(folder) + ", 'JsZip')");
        ASSERT_EQ(name.size(), 1u);
        const std::string expectedStart = filetests::Utf8(folder + L"\\JsZ");
        EXPECT_EQ(name[0].substr(0, expectedStart.size()), expectedStart) << name[0];
        EXPECT_EQ(name[0].substr(name[0].size() - 4), ".tmp") << name[0];
        EXPECT_EQ(engine.Results("return Lua_PathFileExists(" + LuaString(platform::Utf8ToWide(name[0])) + ")"),
                  std::vector<std::string>{"true"});
    }
}

// A shell link holds a target of less than MAX_PATH units: a longer target is refused
// (Wine saved a link to nothing and answered true).
TEST_F(LongPaths, AShortcutToALongTargetIsRefused) {
    ASSERT_TRUE(platform::CreateFolderTree(deep_));
    const std::wstring target = deep_ + L"\\app.exe";
    filetests::WriteFile(target, "app");
    const std::wstring link = root_ + L"\\app.lnk";
    EngineScript engine;
    engine.TakeLines();
    EXPECT_EQ(engine.Results("return Lua_CreateShortcut(" + LuaString(target) + ", " + LuaString(link) + ")"),
              std::vector<std::string>{"false"});
    EXPECT_FALSE(Exists(link));
    std::vector<std::wstring> lines = engine.TakeLines();
    ASSERT_GE(lines.size(), 4u);
    EXPECT_EQ(lines[0], L"ky SetPath " + target + L" failed!\r\n");
    EXPECT_EQ(lines[3], L"ky ky err:" + std::to_wstring(ERROR_FILENAME_EXCED_RANGE) + L"\r\n");
}

// A module loaded from a long folder is named in full (GetModuleFileNameW cut its name at the
// buffer's 260 units).
TEST_F(LongPaths, AModuleInALongFolderIsNamedWhole) {
    ASSERT_TRUE(platform::CreateFolderTree(deep_));
    const std::wstring library = deep_ + L"\\long_module.dll";
    ASSERT_TRUE(CopyFileW((filetests::ProgramFolder() + L"\\test_com_server.dll").c_str(), library.c_str(), FALSE));
    HMODULE module = LoadLibraryW(library.c_str());
    ASSERT_TRUE(module);
    EngineScript engine;
    EXPECT_EQ(engine.Results("return Lua_GetModuleFileName('long_module.dll')"),
              std::vector<std::string>{filetests::Utf8(library)});
    FreeLibrary(module);
}

// A tree deleted while it is the current folder: the current folder moves to its parent
// first, however long it is, and the tree goes (the folder stayed: its name was not seen as
// the current folder).
TEST_F(LongPaths, ALongCurrentFolderIsLeftBeforeItsTreeIsDeleted) {
    ASSERT_TRUE(platform::CreateFolderTree(deep_ + L"\\inner"));
    filetests::WriteFile(deep_ + L"\\inner\\file.txt", "x");
    const std::wstring before = platform::CurrentFolder();
    ASSERT_TRUE(SetCurrentDirectoryW(deep_.c_str()));
    script::DeleteDirectories(deep_);
    const std::wstring after = platform::CurrentFolder();
    SetCurrentDirectoryW(before.c_str());
    EXPECT_FALSE(Exists(deep_)) << "the tree is gone";
    EXPECT_EQ(after, parent_);
}

}  // namespace
