// Deletions an elevated run makes in folders a user may replace with a link (a junction, on
// Windows; a host link under Wine): a link at the folder, on the way to it, or inside a tree
// being deleted must never make the host functions, or the removal of the folders a failed
// install made, delete what the link names. What the link points to is a folder "outside"
// holding files of the same names as the folder it stands in for.
#include <gtest/gtest.h>

#include <windows.h>

#include <string>
#include <vector>

#include "engine_script.h"
#include "script/made_folders.h"
#include "test_files.h"

namespace {

using filetests::LuaString;

bool Exists(const std::wstring& path) { return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

class LinkDeletion : public testing::Test {
protected:
    void SetUp() override {
        root_ = filetests::MakeScratchFolder(L"links");
        outside_ = root_ + L"\\outside";
        CreateDirectoryW(outside_.c_str(), nullptr);
        CreateDirectoryW((outside_ + L"\\shell").c_str(), nullptr);
        for (const wchar_t* name : {L"\\product.dll", L"\\readme.txt", L"\\shell\\extension.dll"})
            filetests::WriteFile(outside_ + name, "outside");
    }
    void TearDown() override {
        for (const std::wstring& link : links_) testsupport::RemovePlantedLink(link);
        SetCurrentDirectoryW(filetests::ProgramFolder().c_str());
        filetests::RemoveTree(root_);
    }
    // The product's folder as an install leaves it: the same names as outside, and more.
    std::wstring MakeProductFolder(const std::wstring& name) {
        std::wstring folder = root_ + L"\\" + name;
        CreateDirectoryW(folder.c_str(), nullptr);
        CreateDirectoryW((folder + L"\\shell").c_str(), nullptr);
        for (const wchar_t* file : {L"\\product.dll", L"\\readme.txt", L"\\shell\\extension.dll", L"\\own.txt"})
            filetests::WriteFile(folder + file, "product");
        return folder;
    }
    // A link at path to the outside folder (or one of its folders); the test is skipped where
    // none can be made.
    void Plant(const std::wstring& path, const std::wstring& target) {
        if (!testsupport::PlantLink(path, target, true)) GTEST_SKIP() << "no folder links can be planted here";
        links_.push_back(path);
    }
    void ExpectOutsideWhole() {
        for (const wchar_t* name : {L"\\product.dll", L"\\readme.txt", L"\\shell\\extension.dll"})
            EXPECT_TRUE(Exists(outside_ + name)) << "deleted through the link: " << filetests::Utf8(outside_ + name);
        EXPECT_TRUE(Exists(outside_ + L"\\shell"));
    }
    // Gone, or still a link (Wine cannot remove a host link as a link): never followed.
    void ExpectLinkGoneOrLink(const std::wstring& link) {
        EXPECT_TRUE(!Exists(link) || testsupport::IsReparsePoint(link)) << filetests::Utf8(link);
    }
    std::wstring root_;
    std::wstring outside_;
    std::vector<std::wstring> links_;
    filetests::EngineScript engine_;
};

// Each host function that deletes, moves or marks for the restart, given a path whose way
// passes a link, or a tree with a link inside it or being one: what the link names stays.
TEST_F(LinkDeletion, HostFunctionsNeverDeleteThroughALink) {
    const std::wstring product = MakeProductFolder(L"product");
    // The product's shell folder swapped for a link to the outside one.
    MoveFileW((product + L"\\shell").c_str(), (root_ + L"\\shell-moved").c_str());
    Plant(product + L"\\shell", outside_ + L"\\shell");
    // A second product folder swapped whole for a link.
    const std::wstring swapped = root_ + L"\\swapped";
    Plant(swapped, outside_);
    const std::wstring elsewhere = root_ + L"\\moved-here.dll";

    struct Case {
        std::string call;
        const char* result;
    };
    const Case cases[] = {
        {"Lua_DeleteFileEx(" + LuaString(product + L"\\shell\\extension.dll") + ")", "false"},
        {"Lua_DeleteFileEx(" + LuaString(swapped + L"\\product.dll") + ")", "false"},
        {"Lua_DeleteFileEx(" + LuaString(swapped + L"\\shell") + ")", "false"},
        {"Lua_DelFileRecursive(" + LuaString(swapped + L"\\readme.txt") + ")", "nil"},
        {"Lua_DelFileRecursiveEx(" + LuaString(swapped + L"\\shell") + ")", "nil"},
        {"Lua_RenameFile(" + LuaString(swapped + L"\\readme.txt") + ", " + LuaString(elsewhere) + ")", "false"},
        {"Lua_RenameFile(" + LuaString(root_ + L"\\shell-moved\\own.txt") + ", " +
             LuaString(product + L"\\shell\\extension.dll") + ")",
         "false"},
        {"Lua_DeleteFileAfterReboot(" + LuaString(swapped + L"\\product.dll") + ")", "false"},
        {"Lua_RemoveEmptyDirectory(" + LuaString(swapped + L"\\shell") + ")", "false"},
        // The tree itself a link: at most the link goes.
        {"Lua_DelFileRecursive(" + LuaString(swapped) + ")", "nil"},
        {"Lua_DeleteFileEx(" + LuaString(product + L"\\shell") + ")", "*"},
        // A tree with a link inside: its own files go, the link's do not.
        {"Lua_DelFileRecursive(" + LuaString(product) + ")", "nil"},
    };
    filetests::WriteFile(root_ + L"\\shell-moved\\own.txt", "product");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.call);
        std::vector<std::string> results = engine_.Results("return (" + c.call + ")");
        ASSERT_EQ(results.size(), 1u);
        if (std::string(c.result) != "*") {
            EXPECT_EQ(results[0], c.result);
        }
        ExpectOutsideWhole();
    }
    EXPECT_FALSE(Exists(elsewhere));
    EXPECT_FALSE(testsupport::DeletedAtRestart(swapped + L"\\product.dll"));
    EXPECT_FALSE(Exists(product + L"\\product.dll")) << "the product's own files go";
    EXPECT_FALSE(Exists(product + L"\\own.txt"));
    ExpectLinkGoneOrLink(swapped);
    ExpectLinkGoneOrLink(product + L"\\shell");
}

// The folders a failed install made, one of them swapped for a link before the clean-up, or
// holding one: the clean-up removes what the install wrote and leaves what a link names.
TEST_F(LinkDeletion, RemovingTheFoldersAFailedInstallMadeNeverFollowsALink) {
    // made\product, both made by the install; made\product swapped for a link.
    const std::wstring made = root_ + L"\\made";
    CreateDirectoryW(made.c_str(), nullptr);
    const std::wstring product = made + L"\\product";
    Plant(product, outside_);
    // made2\product made by the install, with a link put at its shell folder.
    const std::wstring made2 = root_ + L"\\made2";
    CreateDirectoryW(made2.c_str(), nullptr);
    const std::wstring product2 = made2 + L"\\product";
    CreateDirectoryW(product2.c_str(), nullptr);
    filetests::WriteFile(product2 + L"\\product.dll", "product");
    Plant(product2 + L"\\shell", outside_ + L"\\shell");

    script::RecordMadeFolders({made, product, made2, product2});
    script::RemoveMadeFolders();

    ExpectOutsideWhole();
    ExpectLinkGoneOrLink(product);
    ExpectLinkGoneOrLink(product2 + L"\\shell");
    EXPECT_FALSE(Exists(product2 + L"\\product.dll")) << "what the install wrote goes";
}

}  // namespace
