// The install folder's checks as the first view applies them: the picker's choice with the
// product's folder name, trailing backslashes, which folders are usable, and the disk space
// the settings ask for.
#include <gtest/gtest.h>

#include <windows.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "script/made_folders.h"
#include "ui/install_folder.h"

namespace fs = std::filesystem;

namespace {

TEST(InstallFolder, CheckDirComparesTheLastComponentExactly) {
    struct Case { const wchar_t* path; bool same; } cases[] = {
        {L"D:\\Apps\\ZUZeved", true},  {L"D:/Apps/ZUZeved", true},   {L"ZUZeved", true},
        {L"D:\\Apps\\zuzeved", false}, {L"D:\\ZUZeved\\Apps", false}, {L"D:\\Apps\\ZUZeved\\", false},
        {L"D:\\", false},
    };
    for (const Case& c : cases) EXPECT_EQ(ui::CheckDir(c.path, L"ZUZeved"), c.same) << c.path;
}

TEST(InstallFolder, PickerChoiceGetsTheProductFolderUnlessItEndsInIt) {
    struct Case { const wchar_t* chosen; const wchar_t* folder; } cases[] = {
        {L"D:\\Apps\\ZUZeved", L"D:\\Apps\\ZUZeved"},
        {L"D:\\Apps", L"D:\\Apps\\ZUZeved"},
        {L"D:\\", L"D:\\ZUZeved"},
        {L"D:/Apps/", L"D:/Apps/ZUZeved"},
        {L"D:\\Apps\\zuzeved", L"D:\\Apps\\zuzeved\\ZUZeved"},  // letter case counts
    };
    for (const Case& c : cases) EXPECT_EQ(ui::FolderWithBaseName(c.chosen, L"ZUZeved"), c.folder) << c.chosen;
}

TEST(InstallFolder, OneTrailingBackslashGoesAndARootKeepsItsOwn) {
    struct Case { const wchar_t* path; const wchar_t* written; } cases[] = {
        {L"D:\\", L"D:\\"}, {L"D:\\Apps\\", L"D:\\Apps"}, {L"D:\\Apps", L"D:\\Apps"}, {L"D:\\Apps\\\\", L"D:\\Apps\\"},
    };
    for (const Case& c : cases) EXPECT_EQ(ui::WithoutTrailingBackslash(c.path), c.written) << c.path;
}

TEST(InstallFolder, UsableFoldersStartWithADriveAndAreFoldersAfterwards) {
    const fs::path base = fs::temp_directory_path() / L"install-folder-test";
    fs::remove_all(base);
    fs::create_directories(base);
    const std::wstring root = base.wstring();
    { std::ofstream(base / L"a-file") << "x"; }

    const std::wstring nested = root + L"\\new\\two\\levels";
    EXPECT_TRUE(ui::IsUsableFolder(nested));
    EXPECT_TRUE(fs::is_directory(nested)) << "created with its parents";
    EXPECT_TRUE(ui::IsUsableFolder(nested)) << "an existing folder";
    EXPECT_TRUE(ui::IsUsableFolder(L"C:\\"));

    for (const std::wstring& refused : {std::wstring(L"relative\\folder"), std::wstring(L"\\\\server\\share\\x"),
                                        root + L"\\a-file", root + L"\\a-file\\below", root + L"\\bad|name",
                                        root + L"\\made\\bad|name", std::wstring(L"")})
        EXPECT_FALSE(ui::IsUsableFolder(refused)) << testing::PrintToString(refused);
    EXPECT_FALSE(fs::exists(L"relative")) << "nothing is created for a refused path";
    EXPECT_FALSE(fs::exists(root + L"\\made")) << "nor a level above the one refused";
    fs::remove_all(base);
}

// What the check makes, recorded when the install starts, goes again if the run ends
// before the install is in place, with what was put there, and never a folder that was
// there before; once the install is in place it stays.
TEST(InstallFolder, FoldersTheCheckMadeGoAgainUnlessTheInstallIsInPlace) {
    const fs::path base = fs::temp_directory_path() / (L"install-folder-made-" + std::to_wstring(GetCurrentProcessId()));
    fs::create_directories(base);
    { std::ofstream(base / L"there-before") << "x"; }
    const fs::path nested = base / L"new" / L"two";
    std::vector<std::wstring> made;

    ASSERT_TRUE(ui::IsUsableFolder(nested.wstring(), &made));
    EXPECT_EQ(made, (std::vector<std::wstring>{(base / L"new").wstring(), nested.wstring()}));
    script::RecordMadeFolders(made);
    { std::ofstream(nested / L"written") << "x"; }
    script::RemoveMadeFolders();
    EXPECT_FALSE(fs::exists(base / L"new")) << "the folders the check made are gone";
    EXPECT_TRUE(fs::exists(base / L"there-before")) << "the folder that was there keeps what it holds";

    fs::create_directories(base / L"new");
    ASSERT_TRUE(ui::IsUsableFolder(nested.wstring(), &made));
    EXPECT_EQ(made, std::vector<std::wstring>{nested.wstring()}) << "only the level the check made";
    script::RecordMadeFolders(made);
    script::RemoveMadeFolders();
    EXPECT_FALSE(fs::exists(nested));
    EXPECT_TRUE(fs::is_directory(base / L"new"));

    ASSERT_TRUE(ui::IsUsableFolder(nested.wstring(), &made));
    script::RecordMadeFolders(made);
    script::KeepMadeFolders();
    script::RemoveMadeFolders();
    EXPECT_TRUE(fs::is_directory(nested)) << "the install is in place";
    fs::remove_all(base);
}

// What a command line may name as the install folder, in the form it is recorded in: full,
// its "." and ".." steps resolved (the product's uninstaller refuses a recorded folder with
// them), without a trailing backslash; relative, network and device paths name none.
TEST(InstallFolder, FullLocalFolderResolvesStepsAndRefusesWhatIsNotLocalAndFull) {
    const std::wstring longFolder = L"C:\\" + std::wstring(300, L'l') + L"\\" + std::wstring(300, L'm');
    struct Case { std::wstring path, folder; } cases[] = {
        {L"C:\\Apps\\ZUZeved", L"C:\\Apps\\ZUZeved"},
        {L"C:\\Apps\\ZUZeved\\", L"C:\\Apps\\ZUZeved"},
        {L"d:/Apps/ZUZeved", L"d:\\Apps\\ZUZeved"},
        {L"C:\\Apps\\..\\Tools\\.\\ZUZeved", L"C:\\Tools\\ZUZeved"},
        {L"C:\\..\\..\\ZUZeved", L"C:\\ZUZeved"},
        {L"C:\\", L"C:\\"},
        {longFolder + L"\\..", L"C:\\" + std::wstring(300, L'l')},
        {L"ZUZeved", L""},
        {L"..\\ZUZeved", L""},
        {L"C:ZUZeved", L""},
        {L"\\ZUZeved", L""},
        {L"\\\\server\\share\\ZUZeved", L""},
        {L"\\\\?\\C:\\ZUZeved", L""},
        {L"C:\\Apps\\NUL", L""},
        {L"", L""},
    };
    for (const Case& c : cases) EXPECT_EQ(ui::FullLocalFolder(c.path), c.folder) << testing::PrintToString(c.path);
}

// A folder past MAX_PATH is made in full: the shell's folder creation made a folder of the
// first 259 units and answered success, so the install went on into a folder never created.
TEST(InstallFolder, ALongFolderIsCreatedWhole) {
    const fs::path base = fs::temp_directory_path() / (L"install-folder-long-" + std::to_wstring(GetCurrentProcessId()));
    const fs::path parent = base / std::wstring(120, L'p');
    const fs::path folder = parent / std::wstring(200, L'f');
    ASSERT_GT(folder.wstring().size(), static_cast<size_t>(MAX_PATH));
    EXPECT_TRUE(ui::IsUsableFolder(folder.wstring()));
    EXPECT_TRUE(fs::is_directory(folder));
    size_t entries = 0;
    for (const auto& entry : fs::directory_iterator(parent)) {
        EXPECT_EQ(entry.path(), folder) << "a folder of the first 259 units";
        ++entries;
    }
    EXPECT_EQ(entries, 1u);
    // std::filesystem does not remove past MAX_PATH: the folders go one by one.
    for (const fs::path& made : {folder, parent, base}) RemoveDirectoryW(made.c_str());
}

TEST(InstallFolder, NeededBytesAreAWholeNumberOrNothing) {
    struct Case { const wchar_t* text; std::uint64_t bytes; } cases[] = {
        {L"111142715", 111142715u},
        {L" 42 ", 42u},
        {L"18446744073709551615", 18446744073709551615u},
        {L"0", 0u},
        // Missing or unusable: no space is required.
        {L"", 0u}, {L"abc", 0u}, {L"12abc", 0u}, {L"-5", 0u}, {L"1.5e8", 0u}, {L"18446744073709551616", 0u},
    };
    for (const Case& c : cases) EXPECT_EQ(ui::NeededBytes(c.text), c.bytes) << testing::PrintToString(std::wstring(c.text));
}

TEST(InstallFolder, NotEnoughSpaceNamesTheNeedInMegabytes) {
    EXPECT_EQ(ui::NotEnoughSpaceText(111142715u), L"磁盘剩余可用空间不足,安装程序需要105.99MB的空间来完成安装！");
    EXPECT_EQ(ui::NotEnoughSpaceText(1572864u), L"磁盘剩余可用空间不足,安装程序需要1.50MB的空间来完成安装！");
    EXPECT_EQ(ui::NotEnoughSpaceText(0u), L"磁盘剩余可用空间不足,安装程序需要0.00MB的空间来完成安装！");
}

TEST(InstallFolder, FreeBytesOfADriveAndOfNothing) {
    EXPECT_GT(ui::FreeBytesOnDrive(L"C:\\some\\folder"), 0u);
    EXPECT_EQ(ui::FreeBytesOnDrive(L"Q"), 0u);
}

}  // namespace
