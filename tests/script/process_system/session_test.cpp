// Lua_ExitWindows ends the Windows session. Run only in a Wine prefix of its own (see
// CMakeLists.txt): Wine ends the prefix's session, asking each program's windows, without
// touching the machine. A recorder program stands in for the user's open programs.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <vector>

#include "lua_harness.h"
#include "platform/unique_resource.h"
#include "test_paths.h"

namespace {

// Checks that ending the session from Lua enables the shutdown privilege and lets open programs
// hear of it first. The test starts a recorder program, waits for its window, calls
// Lua_ExitWindows, then waits for the recorder to exit and reads the messages it wrote to a file.
// The privilege is read from this process's own token before and after the call, which works
// because the script engine runs in the same process.
bool ShutdownPrivilegeEnabled() {
    platform::UniqueHandle token;
    if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, token.put())) return false;
    LUID shutdown{};
    if (!LookupPrivilegeValueW(nullptr, L"SeShutdownPrivilege", &shutdown)) return false;
    DWORD bytes = 0;
    // The first call has no buffer and only fetches the size needed; bytes stays 0 if that fails,
    // which the check below catches.
    GetTokenInformation(token.get(), TokenPrivileges, nullptr, 0, &bytes);
    std::vector<BYTE> buffer(bytes);
    auto* privileges = reinterpret_cast<TOKEN_PRIVILEGES*>(buffer.data());
    if (!bytes || !GetTokenInformation(token.get(), TokenPrivileges, privileges, bytes, &bytes)) return false;
    for (DWORD i = 0; i < privileges->PrivilegeCount; ++i) {
        const LUID_AND_ATTRIBUTES& p = privileges->Privileges[i];
        // A privilege can be held yet disabled, so finding its LUID is not enough and the enabled
        // bit decides.
        if (p.Luid.LowPart == shutdown.LowPart && p.Luid.HighPart == shutdown.HighPart)
            return (p.Attributes & SE_PRIVILEGE_ENABLED) != 0;
    }
    return false;
}

// Reads at most 511 bytes in one call, enough for the recorder's two short lines. A missing or
// unreadable file gives an empty string, which fails the checks on its content.
std::string ReadFileText(const std::wstring& path) {
    platform::UniqueHandle file(CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                            OPEN_EXISTING, 0, nullptr));
    char text[512] = {};
    DWORD read = 0;
    if (!file || !ReadFile(file.get(), text, sizeof text - 1, &read, nullptr)) return "";
    return std::string(text, read);
}

TEST(ExitWindows, EndsTheSessionAskingTheOpenProgramsFirst) {
    wchar_t temp[MAX_PATH];
    GetTempPathW(MAX_PATH, temp);
    const std::wstring record = std::wstring(temp) + L"h5_session.txt";
    // The recorder appends, so lines left by an earlier run would otherwise come first and be the
    // ones checked.
    DeleteFileW(record.c_str());
    std::wstring line = L"\"" TEST_BINARY_DIR L"\\tests\\script\\process_system\\session_recorder.exe\" \"" + record +
                        L"\"";
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION info{};
    ASSERT_TRUE(CreateProcessW(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &info));
    platform::UniqueHandle recorder(info.hProcess), thread(info.hThread);
    HWND window = nullptr;
    // Tries for about 10 seconds (500 times 20 ms). The window must exist before the session ends,
    // as the session-end messages are sent to windows.
    for (int i = 0; i < 500 && !window; ++i, Sleep(20)) window = FindWindowW(L"H5SessionRecorder", nullptr);
    ASSERT_TRUE(window);

    ASSERT_FALSE(ShutdownPrivilegeEnabled()) << "a process starts without it";
    // EWX_LOGOFF, with the reason of a planned application installation.
    EXPECT_TRUE(testlua::LuaBoolean("return Lua_ExitWindows(0, 0x80040002)"));
    EXPECT_TRUE(ShutdownPrivilegeEnabled()) << "asked for before the session end";

    ASSERT_EQ(WaitForSingleObject(recorder.get(), 30000), WAIT_OBJECT_0) << "the open program was never told";
    // The recorder exits with 0 only after WM_ENDSESSION; its lifetime timer gives 3, and 99
    // remains if the code cannot be read.
    DWORD code = 99;
    GetExitCodeProcess(recorder.get(), &code);
    EXPECT_EQ(code, 0u) << "it left after WM_ENDSESSION";
    std::string seen = ReadFileText(record);
    // rfind from position 0 matches only at the very start, so the query has to be the first
    // message recorded.
    EXPECT_EQ(seen.rfind("WM_QUERYENDSESSION 0 ", 0), 0u) << seen;
    EXPECT_NE(seen.find("\r\nWM_ENDSESSION 1 "), std::string::npos) << "then told the session ends: " << seen;
}

}  // namespace
