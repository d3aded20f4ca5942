// The install folder's checks as the first view applies them: the picker's choice with the
// product's folder name, trailing backslashes, which folders are usable, and the disk space
// the settings ask for.
#include <gtest/gtest.h>

#include <windows.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <sddl.h>

#include "platform/folder_rights.h"
#include "platform/unique_resource.h"
#include "script/made_folders.h"
#include "installer/install_folder.h"

namespace fs = std::filesystem;

namespace {

TEST(InstallFolder, CheckDirComparesTheLastComponentExactly) {
    struct Case { const wchar_t* path; bool same; } cases[] = {
        {L"D:\\Apps\\ZUZeved", true},  {L"D:/Apps/ZUZeved", true},   {L"ZUZeved", true},
        {L"D:\\Apps\\zuzeved", false}, {L"D:\\ZUZeved\\Apps", false}, {L"D:\\Apps\\ZUZeved\\", false},
        {L"D:\\", false},
    };
    for (const Case& c : cases) EXPECT_EQ(installer::CheckDir(c.path, L"ZUZeved"), c.same) << c.path;
}

TEST(InstallFolder, PickerChoiceGetsTheProductFolderUnlessItEndsInIt) {
    struct Case { const wchar_t* chosen; const wchar_t* folder; } cases[] = {
        {L"D:\\Apps\\ZUZeved", L"D:\\Apps\\ZUZeved"},
        {L"D:\\Apps", L"D:\\Apps\\ZUZeved"},
        {L"D:\\", L"D:\\ZUZeved"},
        {L"D:/Apps/", L"D:/Apps/ZUZeved"},
        {L"D:\\Apps\\zuzeved", L"D:\\Apps\\zuzeved\\ZUZeved"},  // letter case counts
    };
    for (const Case& c : cases) EXPECT_EQ(installer::FolderWithBaseName(c.chosen, L"ZUZeved"), c.folder) << c.chosen;
}

TEST(InstallFolder, OneTrailingBackslashGoesAndARootKeepsItsOwn) {
    struct Case { const wchar_t* path; const wchar_t* written; } cases[] = {
        {L"D:\\", L"D:\\"}, {L"D:\\Apps\\", L"D:\\Apps"}, {L"D:\\Apps", L"D:\\Apps"}, {L"D:\\Apps\\\\", L"D:\\Apps\\"},
    };
    for (const Case& c : cases) EXPECT_EQ(installer::WithoutTrailingBackslash(c.path), c.written) << c.path;
}

TEST(InstallFolder, UsableFoldersStartWithADriveAndAreFoldersAfterwards) {
    const fs::path base = fs::temp_directory_path() / L"install-folder-test";
    fs::remove_all(base);
    fs::create_directories(base);
    const std::wstring root = base.wstring();
    { std::ofstream(base / L"a-file") << "x"; }

    const std::wstring nested = root + L"\\new\\two\\levels";
    EXPECT_TRUE(installer::IsUsableFolder(nested));
    EXPECT_TRUE(fs::is_directory(nested)) << "created with its parents";
    EXPECT_TRUE(installer::IsUsableFolder(nested)) << "an existing folder";
    EXPECT_TRUE(installer::IsUsableFolder(L"C:\\"));

    for (const std::wstring& refused : {std::wstring(L"relative\\folder"), std::wstring(L"\\\\server\\share\\x"),
                                        root + L"\\a-file", root + L"\\a-file\\below", root + L"\\bad|name",
                                        root + L"\\made\\bad|name", std::wstring(L"")})
        EXPECT_FALSE(installer::IsUsableFolder(refused)) << testing::PrintToString(refused);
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

    ASSERT_TRUE(installer::IsUsableFolder(nested.wstring(), &made));
    EXPECT_EQ(made, (std::vector<std::wstring>{(base / L"new").wstring(), nested.wstring()}));
    script::RecordMadeFolders(made);
    { std::ofstream(nested / L"written") << "x"; }
    script::RemoveMadeFolders();
    EXPECT_FALSE(fs::exists(base / L"new")) << "the folders the check made are gone";
    EXPECT_TRUE(fs::exists(base / L"there-before")) << "the folder that was there keeps what it holds";

    fs::create_directories(base / L"new");
    ASSERT_TRUE(installer::IsUsableFolder(nested.wstring(), &made));
    EXPECT_EQ(made, std::vector<std::wstring>{nested.wstring()}) << "only the level the check made";
    script::RecordMadeFolders(made);
    script::RemoveMadeFolders();
    EXPECT_FALSE(fs::exists(nested));
    EXPECT_TRUE(fs::is_directory(base / L"new"));

    ASSERT_TRUE(installer::IsUsableFolder(nested.wstring(), &made));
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
    for (const Case& c : cases) EXPECT_EQ(installer::FullLocalFolder(c.path), c.folder) << testing::PrintToString(c.path);
}

// A folder past MAX_PATH is made in full: the shell's folder creation made a folder of the
// first 259 units and answered success, so the install went on into a folder never created.
TEST(InstallFolder, ALongFolderIsCreatedWhole) {
    const fs::path base = fs::temp_directory_path() / (L"install-folder-long-" + std::to_wstring(GetCurrentProcessId()));
    const fs::path parent = base / std::wstring(120, L'p');
    const fs::path folder = parent / std::wstring(200, L'f');
    ASSERT_GT(folder.wstring().size(), static_cast<size_t>(MAX_PATH));
    EXPECT_TRUE(installer::IsUsableFolder(folder.wstring()));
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
    for (const Case& c : cases) EXPECT_EQ(installer::NeededBytes(c.text), c.bytes) << testing::PrintToString(std::wstring(c.text));
}

TEST(InstallFolder, NotEnoughSpaceNamesTheNeedInMegabytes) {
    EXPECT_EQ(installer::NotEnoughSpaceText(111142715u), L"磁盘剩余可用空间不足,安装程序需要105.99MB的空间来完成安装！");
    EXPECT_EQ(installer::NotEnoughSpaceText(1572864u), L"磁盘剩余可用空间不足,安装程序需要1.50MB的空间来完成安装！");
    EXPECT_EQ(installer::NotEnoughSpaceText(0u), L"磁盘剩余可用空间不足,安装程序需要0.00MB的空间来完成安装！");
}

TEST(InstallFolder, FreeBytesOfADriveAndOfNothing) {
    EXPECT_GT(installer::FreeBytesOnDrive(L"C:\\some\\folder"), 0u);
    EXPECT_EQ(installer::FreeBytesOnDrive(L"Q"), 0u);
}

// Who may change a folder, judged from descriptors as Windows gives them (in SDDL): Wine
// derives every file's descriptor from its Unix mode, so these are the cases only Windows
// would show. "U" stands for the user the installer runs as.
TEST(FolderRights, UsersWhoMayChangeAFolderOrSwapItAreFound) {
    const std::wstring user = L"S-1-5-21-1-2-3-1001";
    const std::wstring trustedInstaller = L"S-1-5-80-956008885-3418522649-1831038044-1853292631-2271478464";
    struct Case {
        const char* what;
        std::wstring sddl;
        bool target;  // users may change it as the install folder
        bool above;   // users may change it as a folder above the install folder
    } cases[] = {
        {"Program Files", L"O:" + trustedInstaller + L"D:PAI(A;;FA;;;" + trustedInstaller + L")(A;OICIIO;GA;;;" +
                              trustedInstaller + L")(A;;0x1301bf;;;SY)(A;OICIIO;GA;;;SY)(A;;0x1301bf;;;BA)"
                              L"(A;OICIIO;GA;;;BA)(A;;0x1200a9;;;BU)(A;OICIIO;GXGR;;;BU)(A;OICIIO;GA;;;CO)",
         false, false},
        // Authenticated Users may make folders in a system drive's root, nothing more.
        {"a system drive's root", L"O:SYD:PAI(A;OICI;FA;;;BA)(A;OICI;FA;;;SY)(A;OICI;0x1200a9;;;BU)"
                                  L"(A;OICIIO;SDGXGWGR;;;AU)(A;;LC;;;AU)",
         true, false},
        {"a folder a user made on a second drive (Modify inherited)",
         L"O:" + user + L"D:(A;OICIID;FA;;;BA)(A;OICIID;FA;;;SY)(A;OICIID;0x1301bf;;;AU)(A;OICIID;0x1200a9;;;BU)", true,
         true},
        {"owned by the user", L"O:" + user + L"D:P(A;OICI;FA;;;SY)(A;OICI;FA;;;BA)", true, true},
        {"owned by Everyone", L"O:WDD:P(A;OICI;FA;;;SY)", true, true},
        {"full control for the user", L"O:BAD:P(A;OICI;FA;;;SY)(A;OICI;FA;;;" + user + L")", true, true},
        {"Interactive may add files", L"O:BAD:P(A;OICI;FA;;;SY)(A;;0x2;;;IU)", true, false},
        {"Users may delete what it holds", L"O:BAD:P(A;OICI;FA;;;SY)(A;;0x40;;;BU)", true, true},
        {"Guests may rename it", L"O:BAD:P(A;OICI;FA;;;SY)(A;;SD;;;BG)", true, true},
        {"Everyone may rewrite its rights", L"O:BAD:P(A;OICI;FA;;;SY)(A;;WD;;;WD)", true, true},
        {"Everyone may only read", L"O:BAD:P(A;OICI;FA;;;SY)(A;OICI;0x1200a9;;;WD)", false, false},
        {"write denied to Everyone, nothing granted", L"O:BAD:P(D;OICI;FA;;;WD)(A;OICI;FA;;;SY)", false, false},
        {"write for users only on what it will hold", L"O:BAD:P(A;OICI;FA;;;SY)(A;OICIIO;FA;;;BU)", false, false},
        {"another user's full control", L"O:BAD:P(A;OICI;FA;;;SY)(A;OICI;FA;;;S-1-5-21-1-2-3-1002)", false, false},
    };
    PSID userSid = nullptr;
    ASSERT_TRUE(ConvertStringSidToSidW(user.c_str(), &userSid));
    platform::UniqueLocal userOwner(userSid);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        PSECURITY_DESCRIPTOR descriptor = nullptr;
        ASSERT_TRUE(ConvertStringSecurityDescriptorToSecurityDescriptorW(c.sddl.c_str(), SDDL_REVISION_1, &descriptor,
                                                                         nullptr));
        platform::UniqueLocal descriptorOwner(descriptor);
        std::wstring why;
        EXPECT_EQ(platform::DescriptorLetsUsersChange(descriptor, userSid, platform::FolderRole::kTarget, why),
                  c.target) << testing::PrintToString(why);
        EXPECT_EQ(c.target, !why.empty()) << "a reason is given exactly when it is refused";
        why.clear();
        EXPECT_EQ(platform::DescriptorLetsUsersChange(descriptor, userSid, platform::FolderRole::kAbove, why), c.above)
            << testing::PrintToString(why);
    }
    // No access list at all lets everyone do everything (made by hand: Wine's SDDL reader
    // gives an empty list for "D:NO_ACCESS_CONTROL").
    SECURITY_DESCRIPTOR open;
    ASSERT_TRUE(InitializeSecurityDescriptor(&open, SECURITY_DESCRIPTOR_REVISION));
    ASSERT_TRUE(SetSecurityDescriptorDacl(&open, TRUE, nullptr, FALSE));
    std::wstring why;
    EXPECT_TRUE(platform::DescriptorLetsUsersChange(&open, userSid, platform::FolderRole::kAbove, why));
}

// The rights a folder the install makes gets: SYSTEM and Administrators full control, Users
// read and execute, each inherited by everything below, nothing inherited from above; no
// user may change such a folder.
TEST(FolderRights, AFolderTheInstallMakesGetsProgramFilesRights) {
    platform::UniqueLocal descriptor = platform::ProtectedFolderDescriptor();
    ASSERT_TRUE(descriptor);
    SECURITY_DESCRIPTOR_CONTROL control = 0;
    DWORD revision = 0;
    ASSERT_TRUE(GetSecurityDescriptorControl(descriptor.get(), &control, &revision));
    EXPECT_TRUE(control & SE_DACL_PROTECTED) << "it inherits from the folder above";
    BOOL present = FALSE, defaulted = FALSE;
    PACL dacl = nullptr;
    ASSERT_TRUE(GetSecurityDescriptorDacl(descriptor.get(), &present, &dacl, &defaulted));
    ASSERT_TRUE(present && dacl);
    struct Expected {
        WELL_KNOWN_SID_TYPE who;
        ACCESS_MASK rights;
    } expected[] = {{WinLocalSystemSid, FILE_ALL_ACCESS},
                    {WinBuiltinAdministratorsSid, FILE_ALL_ACCESS},
                    {WinBuiltinUsersSid, FILE_GENERIC_READ | FILE_GENERIC_EXECUTE}};
    ASSERT_EQ(dacl->AceCount, 3u);
    for (DWORD i = 0; i < dacl->AceCount; ++i) {
        void* ace = nullptr;
        ASSERT_TRUE(GetAce(dacl, i, &ace));
        auto* allowed = static_cast<ACCESS_ALLOWED_ACE*>(ace);
        EXPECT_EQ(allowed->Header.AceType, ACCESS_ALLOWED_ACE_TYPE);
        EXPECT_EQ(allowed->Header.AceFlags, OBJECT_INHERIT_ACE | CONTAINER_INHERIT_ACE);
        EXPECT_TRUE(IsWellKnownSid(&allowed->SidStart, expected[i].who)) << i;
        EXPECT_EQ(allowed->Mask, expected[i].rights) << i;
    }
    std::wstring why;
    EXPECT_FALSE(platform::DescriptorLetsUsersChange(descriptor.get(), nullptr, platform::FolderRole::kTarget, why))
        << testing::PrintToString(why);
}

}  // namespace
