// Starting programs: shell verbs, pin and unpin verbs, waiting, the explorer-level launch,
// hidden shell execution, bringing a window to the front, and the process's privileges.
#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>

#include <string>
#include <thread>

#include "box_answer.h"
#include "lua_harness.h"
#include "peer_process.h"
#include "platform/privileges.h"
#include "platform/process_list.h"
#include "platform/shell_launch.h"
#include "script/exec_wait.h"
#include "wait_until.h"

namespace {

std::wstring TempFolder() {
    wchar_t temp[MAX_PATH];
    GetTempPathW(MAX_PATH, temp);
    return temp;
}

bool Exists(const std::wstring& path) { return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

bool AppearsWithin(const std::wstring& path, DWORD ms) {
    return testsupport::WaitUntil([&] { return Exists(path); }, ms, 50);
}

// The file's bytes, once no one writes it any more ("" when it cannot be read).
std::string ReadText(const std::wstring& path) {
    platform::UniqueHandle file;
    testsupport::WaitUntil([&] {
        file.reset(CreateFileW(path.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr));
        return static_cast<bool>(file);
    }, 1000, 20);
    char text[64] = {};
    DWORD read = 0;
    if (!file || !ReadFile(file.get(), text, sizeof text - 1, &read, nullptr)) return "";
    return std::string(text, read);
}

using testlua::LuaBoolean;

std::string Q(const std::wstring& text) { return testlua::Quote(text); }

TEST(Exec, WithWaitRunsHiddenAndReturnsAfterTheProgramEnded) {
    std::wstring peer = testpeer::PeerCopy(L"h5_wait.exe");
    std::wstring marker = TempFolder() + L"h5_wait.done";
    // The verb is not used when waiting: a verb the shell does not know changes nothing.
    for (const char* verb : {"nil", "''", "'h5_no_such_verb'"}) {
        SCOPED_TRACE(verb);
        DeleteFileW(marker.c_str());
        EXPECT_TRUE(LuaBoolean("return Lua_Exec(" + Q(peer) + ", " + verb + ", " +
                               Q(L"exit 3 700 " + marker) + ", true)"));
        EXPECT_EQ(ReadText(marker), "show=0") << "ended before Lua_Exec returned, started with SW_HIDE";
    }
}

// Ends the process of the image name, which the shell started (the test holds no handle
// of it); true when one was running.
bool EndProcessNamed(const wchar_t* imageName) {
    DWORD pid = platform::ProcessToolHelp().FindProcessByName(imageName);
    platform::UniqueHandle process(OpenProcess(PROCESS_TERMINATE | SYNCHRONIZE, FALSE, pid));
    if (!process) return false;
    TerminateProcess(process.get(), 1);
    return WaitForSingleObject(process.get(), 5000) == WAIT_OBJECT_0;
}

// A program that never ends cannot hold the script (and a silent install) forever.
TEST(Exec, WithWaitGivesUpOnAProgramThatDoesNotEnd) {
    std::wstring peer = testpeer::PeerCopy(L"h5_hung.exe");
    testlua::DebugLines lines;
    ULONGLONG start = GetTickCount64();
    EXPECT_FALSE(LuaBoolean("return Lua_Exec(" + Q(peer) + ", nil, 'exit 0 50000', true)"));
    ULONGLONG elapsed = GetTickCount64() - start;
    EXPECT_GE(elapsed, script::kExecWaitMs);
    EXPECT_LT(elapsed, script::kExecWaitMs + 10000);
    std::vector<std::wstring> seen = lines.Take();
    ASSERT_EQ(seen.size(), 4u);
    EXPECT_EQ(seen[0], L"ky Program wait timed out in fun:Lua_Exec\r\n");
    EXPECT_EQ(seen[1].rfind(L"ky ky file:", 0), 0u);
    EXPECT_EQ(seen[2].rfind(L"ky ky line:", 0), 0u);
    EXPECT_EQ(seen[3], L"ky ky err:1460\r\n");
    EXPECT_TRUE(EndProcessNamed(L"h5_hung.exe")) << "the program is left running, not killed";
}

TEST(Exec, ExpandsTheFileAndStartsItInItsOwnFolder) {
    testpeer::PeerCopy(L"h5_cwd.exe");
    std::wstring marker = TempFolder() + L"h5_cwd.marker";
    DeleteFileW(marker.c_str());
    // A relative marker path lands in the program's folder, which Lua_Exec makes current.
    EXPECT_TRUE(LuaBoolean("return Lua_Exec('%TEMP%\\\\h5_cwd.exe', '', 'exit 0 0 h5_cwd.marker')"));
    EXPECT_TRUE(AppearsWithin(marker, 10000));
}

TEST(Exec, MissingFilesFailExceptForTheUnpinVerbs) {
    std::wstring missing = TempFolder() + L"h5_missing_program.exe";
    std::wstring notExists = L"ky Fun:Lua_Exec, Description:" + missing + L" it's not exists!\r\n";
    struct Case {
        const char* verb;
        bool result;
    } cases[] = {
        {"'taskbarunpin'", true}, {"'TaskbarUnpin'", true}, {"'startunpin'", true},
        {"'STARTUNPIN'", true},   {"''", false},            {"'open'", false},
        {"'taskbarpin'", false},  {"'startpin'", false},    {"nil", false},
    };
    testlua::DebugLines lines;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.verb);
        EXPECT_EQ(LuaBoolean("return Lua_Exec(" + Q(missing) + ", " + c.verb + ")"), c.result);
        std::vector<std::wstring> seen = lines.Take();
        if (c.result) {
            EXPECT_TRUE(seen.empty());
        } else {
            ASSERT_EQ(seen.size(), 1u);
            EXPECT_EQ(seen[0], notExists);
        }
    }
}

TEST(Exec, PinVerbsCountAsDoneWhateverTheShellSays) {
    // A file type with no association: the shell can run no verb on it.
    std::wstring file = TempFolder() + L"h5_data.h5noassoc";
    platform::UniqueHandle(CreateFileW(file.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr));
    for (const char* verb : {"'taskbarpin'", "'Startpin'", "'taskbarunpin'", "'startunpin'"})
        EXPECT_TRUE(LuaBoolean("return Lua_Exec(" + Q(file) + ", " + verb + ")")) << verb;
    for (const char* verb : {"''", "'open'", "'h5_no_such_verb'"})
        EXPECT_FALSE(LuaBoolean("return Lua_Exec(" + Q(file) + ", " + verb + ")")) << verb;
}

// A file type whose unpin verb runs a program (Windows would also take it from the user's
// HKCU\\Software\\Classes, merged into an elevated process's view). Elevated, as the
// installer and uninstaller always are, pin and unpin verbs are not run at all: the verb's
// program never starts, a debug line says why, and the call counts as done. A verb of the
// same type that is no pin verb does run, so the shell would have found the command.
TEST(ShellVerbs, PinVerbsAreNotRunElevated) {
    ASSERT_TRUE(platform::RunsElevated()) << "Wine runs every program with a full administrator token";
    std::wstring peer = testpeer::PeerCopy(L"h5_verb.exe");
    std::wstring file = TempFolder() + L"h5_verbs.h5pinprobe";
    platform::UniqueHandle(CreateFileW(file.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr));
    std::wstring unpinMarker = TempFolder() + L"h5_verb_unpin.marker", runMarker = TempFolder() + L"h5_verb_run.marker";
    for (const std::wstring* marker : {&unpinMarker, &runMarker}) DeleteFileW(marker->c_str());
    auto setCommand = [&](const wchar_t* key, const std::wstring& command) {
        RegSetKeyValueW(HKEY_CLASSES_ROOT, key, nullptr, REG_SZ, command.c_str(),
                        static_cast<DWORD>((command.size() + 1) * sizeof(wchar_t)));
    };
    const std::wstring type = L"h5pinprobe.file";
    RegSetKeyValueW(HKEY_CLASSES_ROOT, L".h5pinprobe", nullptr, REG_SZ, type.c_str(),
                    static_cast<DWORD>((type.size() + 1) * sizeof(wchar_t)));
    for (const wchar_t* verb : {L"taskbarunpin", L"startunpin", L"taskbarpin", L"startpin"})
        setCommand((L"h5pinprobe.file\\shell\\" + std::wstring(verb) + L"\\command").c_str(),
                   L"\"" + peer + L"\" exit 0 0 " + unpinMarker);
    setCommand(L"h5pinprobe.file\\shell\\h5run\\command", L"\"" + peer + L"\" exit 0 0 " + runMarker);

    testlua::DebugLines lines;
    for (const char* verb : {"'Taskbarunpin'", "'Startunpin'", "'taskbarpin'", "'Startpin'"}) {
        SCOPED_TRACE(verb);
        EXPECT_TRUE(LuaBoolean("return Lua_Exec(" + Q(file) + ", " + verb + ")"));
        std::vector<std::wstring> seen = lines.Take();
        ASSERT_EQ(seen.size(), 1u);
        EXPECT_EQ(seen[0].rfind(L"ky Shell verb ", 0), 0u);
        EXPECT_NE(seen[0].find(L" not run elevated: " + file), std::wstring::npos);
    }
    EXPECT_TRUE(LuaBoolean("return Lua_Exec(" + Q(file) + ", 'h5run')"));
    EXPECT_TRUE(AppearsWithin(runMarker, 10000)) << "the shell runs the type's other verb";
    EXPECT_FALSE(AppearsWithin(unpinMarker, 2000)) << "a pin verb's command ran elevated";

    RegDeleteTreeW(HKEY_CLASSES_ROOT, L"h5pinprobe.file");
    RegDeleteTreeW(HKEY_CLASSES_ROOT, L".h5pinprobe");
    for (const std::wstring* path : {&unpinMarker, &runMarker, &file}) DeleteFileW(path->c_str());
}

TEST(Exec, OpensAUrlAsGivenWithoutTheExistenceCheck) {
    testlua::DebugLines lines;
    EXPECT_TRUE(LuaBoolean("return Lua_Exec('http://127.0.0.1:9/%TEMP%', 'open', 'ignored')"));
    EXPECT_TRUE(lines.Take().empty());
}

TEST(Exec, ViaExplorerStartsTheProgramThroughTheShell) {
    std::wstring peer = testpeer::PeerCopy(L"h5_explorer.exe");
    DeleteFileW((peer + L".ran").c_str());
    // Wine's explorer does not pass the parameters on, so the peer runs without any.
    EXPECT_TRUE(LuaBoolean("return Lua_Exec(" + Q(peer) + ", 'h5_no_such_verb', 'x', false, true)"));
    EXPECT_TRUE(AppearsWithin(peer + L".ran", 15000));
}

// The file is handed on as given. Wine's explorer expands variables once itself, so the
// path names a variable whose value names another: handed on as given, the expansion ends
// at the folder literally named "%H5_EXPLORER_B%"; expanded here first as well, it would
// go on to the folder "h5_explorer_b", whose copy of the program would run instead.
TEST(ExplorerExec, StartsTheProgramWithoutExpansionOrWaiting) {
    const std::wstring once = TempFolder() + L"%H5_EXPLORER_B%";
    const std::wstring twice = TempFolder() + L"h5_explorer_b";
    const std::wstring program = L"\\h5_explorer2.exe";
    for (const std::wstring& folder : {once, twice}) {
        CreateDirectoryW(folder.c_str(), nullptr);
        ASSERT_TRUE(CopyFileW(kProcessPeerExe, (folder + program).c_str(), FALSE));
        DeleteFileW((folder + program + L".ran").c_str());
    }
    SetEnvironmentVariableW(L"H5_EXPLORER_A", L"%H5_EXPLORER_B%");
    SetEnvironmentVariableW(L"H5_EXPLORER_B", L"h5_explorer_b");
    EXPECT_TRUE(LuaBoolean("return Lua_ExplorerExec(" + Q(TempFolder() + L"%H5_EXPLORER_A%" + program) + ", 'x')"));
    EXPECT_TRUE(AppearsWithin(once + program + L".ran", 15000));
    EXPECT_FALSE(Exists(twice + program + L".ran"));
    SetEnvironmentVariableW(L"H5_EXPLORER_A", nullptr);
    SetEnvironmentVariableW(L"H5_EXPLORER_B", nullptr);
    EXPECT_GT(platform::LaunchViaExplorer(once + program, L""), 31u);
}

// A program in a folder named outside the ANSI code page (Hangul and a character outside the
// BMP, on a code page 936 system) is started: through an ANSI command line the shell got
// question marks in its place.
TEST(ExplorerExec, StartsAProgramNamedOutsideTheAnsiCodePage) {
    const std::wstring folder = TempFolder() + L"h5_\uC0AC\uC6A9\uC790_\U0001F600";
    const std::wstring program = folder + L"\\h5_explorer3.exe";
    CreateDirectoryW(folder.c_str(), nullptr);
    ASSERT_TRUE(CopyFileW(kProcessPeerExe, program.c_str(), FALSE));
    DeleteFileW((program + L".ran").c_str());
    EXPECT_EQ(platform::LaunchViaExplorer(program, L""), platform::kExplorerStarted);
    EXPECT_TRUE(AppearsWithin(program + L".ran", 15000));
}

TEST(ShellExec, OpensHiddenWithoutWaiting) {
    std::wstring peer = testpeer::PeerCopy(L"h5_shellexec.exe");
    std::wstring marker = TempFolder() + L"h5_shellexec.done";
    DeleteFileW(marker.c_str());
    EXPECT_TRUE(LuaBoolean("return Lua_ShellExec(" + Q(peer) + ", " + Q(L"exit 0 1500 " + marker) + ")"));
    EXPECT_FALSE(Exists(marker)) << "returned before the program ended";
    ASSERT_TRUE(AppearsWithin(marker, 15000));
    EXPECT_EQ(ReadText(marker), "show=0") << "started with SW_HIDE";
}

TEST(ShellExec, FailsForAMissingFileAfterTheShellsErrorBox) {
    const std::wstring files[] = {TempFolder() + L"h5_missing_program.exe", L"h5_missing_program.exe"};
    for (const std::wstring& file : files) {
        SCOPED_TRACE(platform::WideToUtf8(file));
        // The shell reports the missing file in a box of its own, which the user closes.
        testbox::BoxSeen seen;
        std::thread answerer([&] { seen = testbox::AnswerNextBox(IDOK); });
        EXPECT_FALSE(LuaBoolean("return Lua_ShellExec(" + Q(file) + ", '')"));
        answerer.join();
        EXPECT_TRUE(seen.found);
    }
}

// Activation arrives through the window system: pump until cond holds or 3 s passed.
template <typename Cond>
void PumpUntil(Cond cond) {
    for (int i = 0; i < 150 && !cond(); ++i) {
        MSG msg;
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&msg);
        Sleep(20);
    }
}

// Position of window among the top-level windows, topmost first; -1 when absent.
int ZOrderIndex(HWND window) {
    int i = 0;
    for (HWND w = GetTopWindow(nullptr); w; w = GetWindow(w, GW_HWNDNEXT), ++i)
        if (w == window) return i;
    return -1;
}

std::vector<HWND> VisibleTopLevelWindows() {
    std::vector<HWND> windows;
    for (HWND w = GetTopWindow(nullptr); w; w = GetWindow(w, GW_HWNDNEXT))
        if (IsWindowVisible(w)) windows.push_back(w);
    return windows;
}

// The windows above window that were already on the screen in earlier (other tests share the
// display and may show new windows of their own at any moment).
std::vector<HWND> EarlierWindowsAbove(HWND window, const std::vector<HWND>& earlier) {
    std::vector<HWND> above;
    for (HWND w = GetTopWindow(nullptr); w && w != window; w = GetWindow(w, GW_HWNDNEXT))
        if (IsWindowVisible(w) && std::find(earlier.begin(), earlier.end(), w) != earlier.end()) above.push_back(w);
    return above;
}

LRESULT CALLBACK PlainWindowProc(HWND w, UINT m, WPARAM wp, LPARAM lp) { return DefWindowProcW(w, m, wp, lp); }

TEST(BringWindowToFront, TakesTheForegroundFromAnotherProcessAndLeavesTheTopmostBand) {
    testpeer::Peer other(L"h5_front.exe", L"window H5FrontOther ignore");
    HWND otherWindow = testpeer::WaitForWindow(L"H5FrontOther");
    ASSERT_TRUE(otherWindow);
    WNDCLASSW wc{};
    wc.lpfnWndProc = PlainWindowProc;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.lpszClassName = L"H5FrontMine";
    RegisterClassW(&wc);
    HWND mine = CreateWindowExW(0, wc.lpszClassName, L"mine", WS_OVERLAPPEDWINDOW, 10, 10, 200,
                                100, nullptr, nullptr, wc.hInstance, nullptr);
    ASSERT_TRUE(mine);
    ShowWindow(otherWindow, SW_SHOWNORMAL);
    SetForegroundWindow(otherWindow);
    PumpUntil([&] { return GetForegroundWindow() == otherWindow; });
    ASSERT_EQ(GetForegroundWindow(), otherWindow);
    const std::vector<HWND> earlier = VisibleTopLevelWindows();
    platform::BringWindowToFront(mine);
    PumpUntil([&] { return GetActiveWindow() == mine; });
    EXPECT_TRUE(IsWindowVisible(mine));
    EXPECT_EQ(GetActiveWindow(), mine);
    EXPECT_EQ(GetFocus(), mine);
    // Wine hands the foreground back to nobody when the thread inputs are detached again
    // (Windows keeps it on the window); either way the other process has lost it.
    EXPECT_NE(GetForegroundWindow(), otherWindow);
    EXPECT_EQ(EarlierWindowsAbove(mine, earlier), std::vector<HWND>{}) << "above every other top-level window";
    EXPECT_LT(ZOrderIndex(mine), ZOrderIndex(otherWindow));
    EXPECT_EQ(GetWindowLongW(mine, GWL_EXSTYLE) & WS_EX_TOPMOST, 0) << "back in the normal band";
    DestroyWindow(mine);
}

TEST(EnablePrivilege, AcceptsKnownNamesAndReportsUnknownOnes) {
    testlua::DebugLines lines;
    EXPECT_TRUE(LuaBoolean("return Lua_EnablePrivilege('SeDebugPrivilege', true)"));
    EXPECT_TRUE(LuaBoolean("return Lua_EnablePrivilege('SeShutdownPrivilege', false)"));
    // Read from the top of the stack: the last two arguments count.
    EXPECT_TRUE(LuaBoolean("return Lua_EnablePrivilege('h5 bogus', 'SeDebugPrivilege', true)"));
    EXPECT_TRUE(lines.Take().empty());
    for (const char* call : {"Lua_EnablePrivilege('SeH5NoSuchPrivilege', true)",
                             "Lua_EnablePrivilege(true)", "Lua_EnablePrivilege()"}) {
        SCOPED_TRACE(call);
        EXPECT_FALSE(LuaBoolean(std::string("return ") + call));
        std::vector<std::wstring> seen = lines.Take();
        ASSERT_EQ(seen.size(), 3u);
        EXPECT_EQ(seen[0].rfind(L"ky LookupPrivilegeValue failed!ky file:", 0), 0u);
        EXPECT_EQ(seen[1].rfind(L"ky LookupPrivilegeValue failed!ky line:", 0), 0u);
        EXPECT_EQ(seen[2], L"ky LookupPrivilegeValue failed!ky err:1313\r\n");
    }
}

}  // namespace
