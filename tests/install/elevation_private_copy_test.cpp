// The uninstaller's private copy against a program without administrator rights, after a
// real silent install, under Wine. The uninstaller the user starts (run here as a debugger
// runs it) stops at its debug lines, and the test, as the attacker, acts at that exact
// moment: when the copy's folder has just been made (a file planted there, a hard link to a
// file of someone else's among them), and when the copy has been started but waits for its
// starter to end (its scripts swapped; its folder renamed away and another put in its
// place). Files and folders planted beforehand in the Windows folder's Temp neither block
// nor steer the uninstall. Wine keeps file descriptors but never enforces them: what the
// folder's descriptor forbids is proven by reading back the descriptor it was made with.
#include <gtest/gtest.h>

#include <windows.h>
#include <aclapi.h>
#include <sddl.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "error_box.h"
#include "install_test_support.h"
#include "platform/exit_codes.h"
#include "platform/unique_resource.h"
#include "prefix_snapshot.h"
#include "process_wait.h"
#include "test_files.h"
#include "uninstaller/uninstall_exit_codes.h"
#include "wait_until.h"

namespace fs = std::filesystem;
using namespace installtest;

namespace {

const std::wstring kInstaller = testsupport::BesideTestProgram(L"install_test_setup.exe");
constexpr wchar_t kFolderMade[] = L"uninstaller's private folder made: ";
constexpr wchar_t kCopyStarted[] = L"uninstaller's copy started: ";
constexpr DWORD kFullControl = 0x1F01FF;  // FILE_ALL_ACCESS

// The path a debug line names after marker, without its line end.
std::wstring NamedIn(const std::wstring& line, const wchar_t* marker) {
    size_t at = line.find(marker);
    if (at == std::wstring::npos) return L"";
    std::wstring path = line.substr(at + wcslen(marker));
    while (!path.empty() && (path.back() == L'\n' || path.back() == L'\r')) path.pop_back();
    return path;
}

std::wstring WindowsTemp() {
    wchar_t windows[MAX_PATH] = {};
    UINT length = GetSystemWindowsDirectoryW(windows, MAX_PATH);
    return std::wstring(windows, length) + L"\\Temp";
}

size_t Occurrences(const std::string& text, const std::string& part) {
    size_t count = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size())) ++count;
    return count;
}

void WriteFile(const std::wstring& path, const std::string& bytes) {
    std::ofstream(fs::path(path), std::ios::binary | std::ios::trunc) << bytes;
}

// One access-allowed entry of a DACL: whom, what, how it is inherited.
struct Ace {
    std::wstring sid;
    DWORD mask = 0;
    BYTE flags = 0;
    bool operator<(const Ace& other) const { return sid < other.sid; }
};

struct Descriptor {
    bool read = false;
    std::wstring owner;
    bool onlyAllowed = true;  // no entry of another type
    std::set<Ace> allowed;
};

std::wstring SidText(PSID sid) {
    wchar_t* text = nullptr;
    if (!sid || !ConvertSidToStringSidW(sid, &text)) return L"";
    std::wstring result(text);
    LocalFree(text);
    return result;
}

Descriptor ReadDescriptor(const std::wstring& path) {
    Descriptor result;
    PSID owner = nullptr;
    PACL dacl = nullptr;
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    if (GetNamedSecurityInfoW(path.c_str(), SE_FILE_OBJECT, OWNER_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION,
                              &owner, nullptr, &dacl, nullptr, &descriptor) != ERROR_SUCCESS)
        return result;
    result.read = true;
    result.owner = SidText(owner);
    for (DWORD i = 0; dacl && i < dacl->AceCount; ++i) {
        void* entry = nullptr;
        if (!GetAce(dacl, i, &entry)) continue;
        auto* header = static_cast<ACE_HEADER*>(entry);
        if (header->AceType != ACCESS_ALLOWED_ACE_TYPE) {
            result.onlyAllowed = false;
            continue;
        }
        auto* allowed = static_cast<ACCESS_ALLOWED_ACE*>(entry);
        result.allowed.insert({SidText(&allowed->SidStart), allowed->Mask, header->AceFlags});
    }
    LocalFree(descriptor);
    return result;
}

bool UnderWine() { return GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "wine_get_version") != nullptr; }

std::wstring ProcessUser() {
    HANDLE token = nullptr;
    if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token)) return L"";
    alignas(TOKEN_USER) unsigned char buffer[256] = {};
    DWORD size = 0;
    BOOL read = GetTokenInformation(token, TokenUser, buffer, sizeof buffer, &size);
    CloseHandle(token);
    return read ? SidText(reinterpret_cast<TOKEN_USER*>(buffer)->User.Sid) : L"";
}

// Whether some captured line equals text, letters in any case (Wine names a program's folder
// as the file system spells it).
bool HasLineAnyCase(const debugrun::ProcessResult& result, const std::wstring& text) {
    for (const std::wstring& line : result.debugLines)
        if (_wcsicmp(line.c_str(), text.c_str()) == 0) return true;
    return false;
}

class CopyRun : public InstallRun {
public:
    explicit CopyRun(const std::wstring& name) : InstallRun(name) {
        marker = folders.root + L"\\attacker-ran";
        attackerScript = "local f = io.open([[" + Narrow(marker) + "]], \"w\") if f then f:write(\"ran\") f:close() end\n";
    }
    ~CopyRun() {
        for (const std::wstring& folder : planted) {
            std::error_code ignored;
            fs::remove_all(folder, ignored);
        }
    }
    void InstallSilently() {
        auto result = Install(kInstaller);
        ASSERT_TRUE(result.started);
        ASSERT_EQ(result.exitCode, static_cast<DWORD>(platform::kExitOk));
        ASSERT_TRUE(fs::exists(folders.install + L"\\Uninstall.exe"));
        installed = ReadTree(folders.install);
    }
    // Starts Uninstall.exe from the install folder as the uninstall entry does, with the
    // attacker's step at the first debug line holding at; waits for its copy to end.
    debugrun::ProcessResult Uninstall(const std::wstring& at, const std::function<void(const std::wstring&)>& step) {
        ScopedEnvironment env;
        SetEnvironment(env, folders.temp);
        auto result = debugrun::RunWithStepAt(L"\"" + folders.install + L"\\Uninstall.exe\" /Silent", at, step, 60000);
        EXPECT_TRUE(snapshot::WaitForProcessesNamed(L"Uninstall.exe", 120000)) << "the uninstaller's copy did not end";
        return result;
    }
    // Runs the private copy's form of program directly, with arguments after the folder.
    debugrun::ProcessResult RunCopyForm(const std::wstring& program, const std::wstring& arguments) {
        ScopedEnvironment env;
        SetEnvironment(env, folders.temp);
        return debugrun::RunAndCapture(L"\"" + program + L"\" /Folder \"" + folders.install + L"\" /Silent " + arguments,
                                       60000);
    }
    std::string Log() const { return TodaysLog(folders.temp); }
    // Nothing of the install changed and no planted script ran.
    void ExpectUntouched() const {
        EXPECT_FALSE(fs::exists(marker)) << "the attacker's script ran";
        EXPECT_EQ(ReadTree(folders.install), installed) << "the install folder changed";
        EXPECT_TRUE(RegString(HKEY_LOCAL_MACHINE, kUninstallKey, L"InstallLocation"));
        EXPECT_TRUE(RegString(HKEY_LOCAL_MACHINE, kProductKey, L"AppPath"));
    }

    std::wstring marker;
    std::string attackerScript;
    std::map<std::wstring, std::string> installed;
    std::vector<std::wstring> planted;  // folders the test leaves behind the program, removed at the end
};

using PrivateCopy = ProductTest;

// The folder is made new under the Windows folder's Temp, owned by Administrators, with
// rights for SYSTEM and Administrators alone, passed on to what is made inside; nothing is
// inherited from the Temp folder (whose rights let every user create there). The
// uninstall then completes, and what is deleted at the next restart lies in that folder.
TEST_F(PrivateCopy, LivesInAFolderOnlyAdministratorsMayChange) {
    CopyRun run(L"copyrights");
    run.InstallSilently();
    std::wstring folder;
    Descriptor made;
    auto result = run.Uninstall(kFolderMade, [&](const std::wstring& line) {
        folder = NamedIn(line, kFolderMade);
        made = ReadDescriptor(folder);
    });
    EXPECT_EQ(result.exitCode, static_cast<DWORD>(platform::kExitOk));
    ASSERT_FALSE(folder.empty());
    EXPECT_EQ(_wcsnicmp(folder.c_str(), (WindowsTemp() + L"\\Uninst{").c_str(), WindowsTemp().size() + 8), 0)
        << Narrow(folder);
    ASSERT_TRUE(made.read);
    // Wine keeps no owner and reads Administrators' entry back as one for the process's user
    // (its stand-in for both): there the user's SID takes Administrators' place.
    const std::wstring administrators = L"S-1-5-32-544";
    const std::wstring administratorsHere = UnderWine() ? ProcessUser() : administrators;
    EXPECT_TRUE(made.owner == administrators || made.owner == administratorsHere) << Narrow(made.owner);
    EXPECT_TRUE(made.onlyAllowed);
    const BYTE inherited = OBJECT_INHERIT_ACE | CONTAINER_INHERIT_ACE;
    std::set<std::pair<std::wstring, std::pair<DWORD, BYTE>>> entries, wanted = {
        {L"S-1-5-18", {kFullControl, inherited}}, {administratorsHere, {kFullControl, inherited}}};
    for (const Ace& ace : made.allowed) entries.insert({ace.sid, {ace.mask, ace.flags}});
    // Nobody else: not Everyone, Users, Authenticated Users, CREATOR OWNER, who a folder made
    // with default rights in the Windows folder's Temp lets in.
    EXPECT_EQ(entries, wanted) << "only SYSTEM and Administrators, full control, passed on";

    const std::string log = run.Log();
    EXPECT_TRUE(Contains(log, "uninstall finished: exit code 0")) << log;
    EXPECT_FALSE(RegString(HKEY_LOCAL_MACHINE, kUninstallKey, L"InstallLocation"));
    EXPECT_TRUE(testsupport::WaitUntil([&] { return !fs::exists(folder + L"\\Uninstall.exe"); }, 10000, 50));
    EXPECT_TRUE(fs::is_empty(folder));
    EXPECT_TRUE(testsupport::DeletedAtRestart(folder));
    RemoveDirectoryW(folder.c_str());  // as the restart would
}

// Each of the copy's three names planted in its folder the moment it is made (a hard link
// to a file of someone else's): nothing is written through it, the copy is not started
// (code 9), the install stays whole.
TEST_F(PrivateCopy, AFilePlantedInItsFolderIsNeverWrittenThroughAndStopsTheCopy) {
    CopyRun run(L"copyplant");
    run.InstallSilently();
    const std::wstring victim = run.folders.root + L"\\victim.txt";
    for (const wchar_t* name : {L"Uninst.dar1", L"Uninst.dar0", L"Uninstall.exe"}) {
        SCOPED_TRACE(Narrow(name));
        WriteFile(victim, "someone else's file");
        std::wstring folder;
        bool linked = false;
        auto result = run.Uninstall(kFolderMade, [&](const std::wstring& line) {
            folder = NamedIn(line, kFolderMade);
            linked = CreateHardLinkW((folder + L"\\" + name).c_str(), victim.c_str(), nullptr);
        });
        ASSERT_FALSE(folder.empty());
        run.planted.push_back(folder);
        ASSERT_TRUE(linked) << GetLastError();
        EXPECT_EQ(result.exitCode, static_cast<DWORD>(uninstall::kExitUninstallNotStarted));
        EXPECT_TRUE(testsupport::ReadWholeFile(victim) == "someone else's file") << "written through the planted link";
        EXPECT_TRUE(debugrun::HasLine(result, L"ky the uninstaller's copy cannot be written (80): " + folder + L"\\" +
                                                  name + L"\r\n"));
        EXPECT_FALSE(Contains(run.Log(), "uninstall finished")) << run.Log();
        run.ExpectUntouched();
    }
}

// Once the copy is started, before it loads anything: a script swapped for the attacker's,
// or the whole folder renamed away and another of the same name put in its place (the
// program the same, the scripts the attacker's). The copy runs none of it, removes nothing
// and ends with code 11. Its program cannot be renamed or written at all; a script swapped
// for the very same bytes is no attack and the uninstall completes.
TEST_F(PrivateCopy, ScriptsSwappedOrItsFolderReplacedAreRefusedWithCode11) {
    CopyRun run(L"copyswap");
    run.InstallSilently();
    struct Case {
        const char* name;
        std::function<void(const std::wstring& folder)> attack;
    };
    const std::wstring install = run.folders.install;
    const std::vector<Case> cases = {
        {"settings script swapped", [&](const std::wstring& folder) { WriteFile(folder + L"\\Uninst.dar0", run.attackerScript); }},
        {"uninstall script swapped", [&](const std::wstring& folder) { WriteFile(folder + L"\\Uninst.dar1", run.attackerScript); }},
        {"folder renamed and replaced", [&](const std::wstring& folder) {
             ASSERT_TRUE(MoveFileW(folder.c_str(), (folder + L"-away").c_str())) << GetLastError();
             run.planted.push_back(folder + L"-away");
             ASSERT_TRUE(CreateDirectoryW(folder.c_str(), nullptr));
             ASSERT_TRUE(CopyFileW((install + L"\\Uninstall.exe").c_str(), (folder + L"\\Uninstall.exe").c_str(), TRUE));
             WriteFile(folder + L"\\Uninst.dar0", run.attackerScript);
             WriteFile(folder + L"\\Uninst.dar1", run.attackerScript);
         }}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const size_t refusalsBefore = Occurrences(run.Log(), "uninstall finished: exit code 11");
        std::wstring folder;
        auto result = run.Uninstall(kCopyStarted, [&](const std::wstring& line) {
            folder = NamedIn(line, kCopyStarted);
            c.attack(folder);
        });
        ASSERT_FALSE(folder.empty());
        run.planted.push_back(folder);
        EXPECT_EQ(result.exitCode, static_cast<DWORD>(uninstall::kExitNotVouched)) << "the copy's code";
        const std::string log = run.Log();
        EXPECT_EQ(Occurrences(log, "uninstall finished: exit code 11"), refusalsBefore + 1) << log;
        run.ExpectUntouched();
    }

    // The copy's program cannot be replaced once it is started: neither renamed away nor
    // written. The same bytes put back over the copy's script are no attack: the uninstall
    // goes ahead.
    std::wstring folder;
    DWORD renameError = 0, writeError = 0;
    auto result = run.Uninstall(kCopyStarted, [&](const std::wstring& line) {
        folder = NamedIn(line, kCopyStarted);
        const std::wstring program = folder + L"\\Uninstall.exe";
        if (!MoveFileW(program.c_str(), (folder + L"\\away.exe").c_str())) renameError = GetLastError();
        HANDLE written = CreateFileW(program.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                     nullptr, OPEN_EXISTING, 0, nullptr);
        if (written == INVALID_HANDLE_VALUE) writeError = GetLastError(); else CloseHandle(written);
        WriteFile(folder + L"\\Uninst.dar1", testsupport::ReadWholeFile(install + L"\\Uninst.dar1"));
    });
    EXPECT_EQ(renameError, static_cast<DWORD>(ERROR_SHARING_VIOLATION));
    EXPECT_EQ(writeError, static_cast<DWORD>(ERROR_SHARING_VIOLATION));
    EXPECT_EQ(result.exitCode, static_cast<DWORD>(platform::kExitOk));
    EXPECT_TRUE(Contains(run.Log(), "uninstall finished: exit code 0")) << run.Log();
    EXPECT_FALSE(RegString(HKEY_LOCAL_MACHINE, kUninstallKey, L"InstallLocation"));
    EXPECT_FALSE(fs::exists(run.marker));
    if (!folder.empty()) {
        testsupport::WaitUntil([&] { return !fs::exists(folder + L"\\Uninstall.exe"); }, 10000, 50);
        RemoveDirectoryW(folder.c_str());
    }
}

// What a user may make in the Windows folder's Temp before the uninstall: the copy's three
// files there, and a folder of the copy's name form holding the attacker's scripts. The
// uninstall makes its own new folder, completes, and leaves them as they were.
TEST_F(PrivateCopy, FilesAndFoldersMadeBeforehandInTheWindowsTempNeitherBlockNorSteerIt) {
    CopyRun run(L"copypremade");
    run.InstallSilently();
    const std::wstring temp = WindowsTemp();
    const std::wstring premade = temp + L"\\Uninst{00000000-0000-0000-0000-000000000000}";
    fs::create_directories(premade);
    run.planted.push_back(premade);
    std::map<std::wstring, std::string> planted;
    for (const wchar_t* name : {L"Uninst.dar0", L"Uninst.dar1", L"Uninstall.exe"}) {
        planted[temp + L"\\" + name] = run.attackerScript;
        planted[premade + L"\\" + name] = run.attackerScript;
    }
    for (const auto& [path, bytes] : planted) WriteFile(path, bytes);

    std::wstring folder;
    auto result = run.Uninstall(kCopyStarted, [&](const std::wstring& line) { folder = NamedIn(line, kCopyStarted); });
    EXPECT_EQ(result.exitCode, static_cast<DWORD>(platform::kExitOk));
    EXPECT_TRUE(Contains(run.Log(), "uninstall finished: exit code 0")) << run.Log();
    EXPECT_FALSE(RegString(HKEY_LOCAL_MACHINE, kUninstallKey, L"InstallLocation"));
    EXPECT_FALSE(fs::exists(run.marker));
    ASSERT_FALSE(folder.empty());
    EXPECT_NE(_wcsicmp(folder.c_str(), premade.c_str()), 0);
    for (const auto& [path, bytes] : planted) {
        EXPECT_EQ(testsupport::ReadWholeFile(path), bytes) << Narrow(path);
        if (path.rfind(premade, 0) != 0) DeleteFileW(path.c_str());
    }
    testsupport::WaitUntil([&] { return !fs::exists(folder + L"\\Uninstall.exe"); }, 10000, 50);
    RemoveDirectoryW(folder.c_str());
}

// The copy's form run directly: in a private folder without the digests, or anywhere with
// digests that are not its files' or not digests at all, it refuses with code 11 and
// removes nothing.
TEST_F(PrivateCopy, WithoutTheDigestsOfItsOwnFilesRefusesWithCode11) {
    CopyRun run(L"copydigests");
    run.InstallSilently();
    const std::wstring privateForm = WindowsTemp() + L"\\Uninst{11111111-1111-1111-1111-111111111111}";
    const std::wstring otherForm = run.folders.root + L"\\copy";
    for (const std::wstring& folder : {privateForm, otherForm}) {
        fs::create_directories(folder);
        for (const wchar_t* name : {L"Uninstall.exe", L"Uninst.dar0", L"Uninst.dar1"})
            fs::copy_file(run.folders.install + L"\\" + name, folder + L"\\" + name);
    }
    run.planted.push_back(privateForm);
    const std::wstring zeros(64, L'0');
    struct Case {
        std::wstring folder, arguments;
    };
    for (const Case& c : {Case{privateForm, L""}, Case{otherForm, L"/Vouched " + zeros + L"." + zeros + L"." + zeros},
                          Case{otherForm, L"/Vouched not-digests"}}) {
        SCOPED_TRACE(Narrow(c.folder + L" " + c.arguments));
        auto result = run.RunCopyForm(c.folder + L"\\Uninstall.exe", c.arguments);
        EXPECT_EQ(result.exitCode, static_cast<DWORD>(uninstall::kExitNotVouched));
        EXPECT_TRUE(HasLineAnyCase(result, L"ky uninstall program is not the one vouched for: " + c.folder +
                                               L"\\Uninstall.exe\r\n"));
        run.ExpectUntouched();
        EXPECT_TRUE(fs::exists(c.folder + L"\\Uninst.dar1")) << "the copy removed its own files";
    }
}

// The handle values the copy's form takes on its command line are used only for what they
// must name: a file handle given as the report pipe and as the starter's process is neither
// written to nor waited on, and the uninstall runs as without them.
TEST_F(PrivateCopy, HandleValuesThatNameNoPipeOrProcessAreIgnored) {
    CopyRun run(L"copyhandles");
    run.InstallSilently();
    const std::wstring form = run.folders.root + L"\\copy";
    fs::create_directories(form);
    for (const wchar_t* name : {L"Uninstall.exe", L"Uninst.dar0", L"Uninst.dar1"})
        fs::copy_file(run.folders.install + L"\\" + name, form + L"\\" + name);
    const std::wstring decoy = run.folders.root + L"\\decoy.bin";
    SECURITY_ATTRIBUTES inheritable = {sizeof inheritable, nullptr, TRUE};
    platform::UniqueHandle file(CreateFileW(decoy.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ, &inheritable,
                                            CREATE_NEW, 0, nullptr));
    ASSERT_TRUE(file);
    platform::UniqueHandle other(CreateFileW((decoy + L".wait").c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ,
                                             &inheritable, CREATE_NEW, 0, nullptr));
    ASSERT_TRUE(other);
    const std::wstring value = std::to_wstring(reinterpret_cast<ULONG_PTR>(file.get()));
    const std::wstring waitValue = std::to_wstring(reinterpret_cast<ULONG_PTR>(other.get()));
    ScopedEnvironment env;
    run.SetEnvironment(env, run.folders.temp);
    const std::wstring program = form + L"\\Uninstall.exe";
    std::wstring commandLine = L"\"" + program + L"\" /Folder \"" + run.folders.install + L"\" /Silent /WaitFor " +
                               waitValue + L" /ReportTo " + value;
    STARTUPINFOW startup = {};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process = {};
    ASSERT_TRUE(CreateProcessW(program.c_str(), commandLine.data(), nullptr, nullptr, TRUE, 0, nullptr,
                               run.folders.root.c_str(), &startup, &process));
    CloseHandle(process.hThread);
    platform::UniqueHandle copy(process.hProcess);
    ASSERT_EQ(WaitForSingleObject(copy.get(), 60000), static_cast<DWORD>(WAIT_OBJECT_0));
    DWORD exitCode = 0;
    ASSERT_TRUE(GetExitCodeProcess(copy.get(), &exitCode));
    EXPECT_EQ(exitCode, static_cast<DWORD>(platform::kExitOk)) << run.Log();
    file.reset();
    EXPECT_EQ(fs::file_size(decoy), 0u) << "the exit code was written into a file";
    EXPECT_FALSE(fs::exists(run.folders.install)) << run.Log();
}

}  // namespace
