// Lua_RegSvr32 and Lua_RegistDll against test_com_server.dll, whose entry points write and
// record real registry keys; Lua_RegVarByCSIDL.
#include <gtest/gtest.h>

#include <shlobj.h>

#include "engine_script.h"
#include "script/host_conventions.h"
#include "wait_until.h"

namespace {

using filetests::EngineScript;
using filetests::LuaString;

// The server records under HKCU\Software\InstallerTests\<its file name>.
std::wstring RecordKey(const std::wstring& dllName) { return L"Software\\InstallerTests\\" + dllName; }

// A failed read gives an empty string, so a missing key, a missing value and an empty value look
// alike to callers. A null name reads the key's default value, which is how Server() uses it.
std::wstring ReadText(const std::wstring& key, const wchar_t* name) {
    wchar_t text[2048] = {};
    DWORD size = sizeof text;
    // size goes in as a byte count. RegGetValueW ends the text with a null and refuses other types
    // under RRF_RT_REG_SZ, so the buffer can be returned as it is.
    if (RegGetValueW(HKEY_CURRENT_USER, key.c_str(), name, RRF_RT_REG_SZ, nullptr, text, &size) != ERROR_SUCCESS)
        return L"";
    return text;
}

// A test calls UseCopy before anything else, because Calls(), Server() and TearDown() all build
// their paths from the members it fills. Lines and registry records then start out empty for that
// test.
class ComRegistration : public testing::Test {
protected:
    // Each test uses its own copy of the server, in a folder whose name has a space.
    void UseCopy(const wchar_t* name) {
        // Each path builds on the one before, so the order matters. For the name h3_answers the
        // DLL becomes h3_answers.dll inside "com server", and the same file name forms its record
        // key.
        root_ = filetests::MakeScratchFolder(name);
        folder_ = root_ + L"\\com server";
        CreateDirectoryW(folder_.c_str(), nullptr);
        dllName_ = std::wstring(name) + L".dll";
        dll_ = folder_ + L"\\" + dllName_;
        ASSERT_TRUE(CopyFileW((filetests::ProgramFolder() + L"\\test_com_server.dll").c_str(), dll_.c_str(), FALSE));
        // The server appends to its record, so entries left by a run that never reached TearDown
        // would otherwise come before the ones this test expects.
        RegDeleteTreeW(HKEY_CURRENT_USER, RecordKey(dllName_).c_str());
        engine_.TakeLines();
    }
    void TearDown() override {
        RegDeleteTreeW(HKEY_CURRENT_USER, RecordKey(dllName_).c_str());
        filetests::RemoveTree(root_);
    }
    // The entry points called so far, in call order, each followed by a semicolon. Nothing clears
    // the record during a test, so expected values grow with each call.
    std::wstring Calls() { return ReadText(RecordKey(dllName_), L"Calls"); }
    // The DLL path stored as the default value of InprocServer32. It is empty before registration
    // and again after unregistration.
    std::wstring Server() { return ReadText(RecordKey(dllName_) + L"\\Server\\InprocServer32", nullptr); }

    std::wstring root_, folder_, dllName_, dll_;
    EngineScript engine_;
};

TEST_F(ComRegistration, RegSvr32CallsTheEntryPointTheFlagNames) {
    UseCopy(L"h3_regsvr32");
    EXPECT_EQ(std::vector<std::string>{"true"}, engine_.Results("return Lua_RegSvr32(" + LuaString(dll_) + ", true)"));
    EXPECT_EQ(L"DllRegisterServer;", Calls());
    EXPECT_EQ(dll_, Server());
    // One argument unregisters.
    EXPECT_EQ(std::vector<std::string>{"true"}, engine_.Results("return Lua_RegSvr32(" + LuaString(dll_) + ")"));
    EXPECT_EQ(L"DllRegisterServer;DllUnregisterServer;", Calls());
    EXPECT_EQ(L"", Server());
    // Both successful calls must stay silent, since nothing has taken the lines since UseCopy.
    EXPECT_TRUE(engine_.TakeLines().empty());
}

TEST_F(ComRegistration, RegSvr32AnswersWhatTheEntryPointReturns) {
    UseCopy(L"h3_answers");
    // The result follows the HRESULT's success bit and not equality with S_OK: S_FALSE is 1 and
    // counts as success, E_FAIL has the high bit set and counts as failure. S_OK comes last to
    // show that a failure does not stick.
    const struct {
        DWORD answer;
        const char* result;
    } cases[] = {{static_cast<DWORD>(S_FALSE), "true"}, {static_cast<DWORD>(E_FAIL), "false"}, {S_OK, "true"}};
    for (const auto& c : cases) {
        // RegSetKeyValueW creates the key if needed, which matters because UseCopy has just
        // deleted it. The 4 is the size of a DWORD in bytes.
        RegSetKeyValueW(HKEY_CURRENT_USER, RecordKey(dllName_).c_str(), L"Answer", REG_DWORD, &c.answer, 4);
        EXPECT_EQ(std::vector<std::string>{c.result}, engine_.Results("return Lua_RegSvr32(" + LuaString(dll_) + ", 1)"))
            << std::hex << c.answer;
    }
}

TEST_F(ComRegistration, RegSvr32RefusesMissingFilesNonLibrariesAndLibrariesWithoutTheEntry) {
    UseCopy(L"h3_refusals");
    std::wstring missing = folder_ + L"\\missing.dll";
    EXPECT_EQ(std::vector<std::string>{"false"}, engine_.Results("return Lua_RegSvr32(" + LuaString(missing) + ", true)"));
    // Taking the lines also empties the list, so the next step counts its own lines alone.
    std::vector<std::wstring> lines = engine_.TakeLines();
    ASSERT_EQ(1u, lines.size());
    EXPECT_EQ(L"ky Fun:Lua_RegSvr32, Description:" + missing + L" it's not exists!\r\n", lines[0]);

    std::wstring text = folder_ + L"\\text.dll";
    filetests::WriteFile(text, "not a library");
    EXPECT_EQ(std::vector<std::string>{"false"}, engine_.Results("return Lua_RegSvr32(" + LuaString(text) + ", true)"));
    lines = engine_.TakeLines();
    ASSERT_EQ(4u, lines.size());
    EXPECT_EQ(L"ky Fun:Lua_RegSvr32, Description: LoadLibrary " + text + L" Failed!\r\n", lines[0]);
    // Searching backwards from position 0 can match at the start alone, so this is a "begins with"
    // check; any other text gives npos.
    EXPECT_EQ(0u, lines[3].rfind(L"ky ky err:", 0));

    // kernel32.dll loads but exports no DllRegisterServer, and this refusal writes no line. The
    // four backslashes become two in the Lua source and one in the path, and the variable shows
    // that the path is expanded first.
    EXPECT_EQ(std::vector<std::string>{"false"}, engine_.Results("return Lua_RegSvr32('%SystemRoot%\\\\system32\\\\kernel32.dll', true)"));
    EXPECT_TRUE(engine_.TakeLines().empty());
}

// regsvr32 runs on its own; its effect is awaited in the registry.
TEST_F(ComRegistration, RegistDllStartsRegsvr32WithTheQuotedPath) {
    UseCopy(L"h3_regist");
    // The folder reaches the function through a variable, so this call covers expansion as well as
    // quoting: with the space in "com server", an unquoted path would be split in two on the
    // command line.
    SetEnvironmentVariableW(L"H3_COM_FOLDER", folder_.c_str());
    EXPECT_EQ(std::vector<std::string>{"true"},
              engine_.Results("return Lua_RegistDll('%H3_COM_FOLDER%\\\\h3_regist.dll', '/i /s', false)"));
    SetEnvironmentVariableW(L"H3_COM_FOLDER", nullptr);
    // With /i, regsvr32 calls DllInstall after DllRegisterServer; the record shows it with 1 and
    // an empty second argument.
    std::wstring expected = L"DllRegisterServer;DllInstall(1,);";
    // The wait's own outcome is not checked. If it runs out, the comparison below fails and prints
    // what was recorded.
    testsupport::WaitUntil([&] { return Calls() == expected; }, 15000, 50);
    EXPECT_EQ(expected, Calls());
    EXPECT_EQ(dll_, Server());

    // The third argument is left out here, and /u leads to DllUnregisterServer, which is added to
    // the same record.
    EXPECT_EQ(std::vector<std::string>{"true"}, engine_.Results("return Lua_RegistDll(" + LuaString(dll_) + ", '/u /s')"));
    expected += L"DllUnregisterServer;";
    testsupport::WaitUntil([&] { return Calls() == expected; }, 15000, 50);
    EXPECT_EQ(expected, Calls());
    EXPECT_EQ(L"", Server());

    // A missing file is answered by the call itself, with false and one line, so nothing is
    // awaited here.
    std::wstring missing = folder_ + L"\\missing.dll";
    EXPECT_EQ(std::vector<std::string>{"false"}, engine_.Results("return Lua_RegistDll(" + LuaString(missing) + ", '/s')"));
    std::vector<std::wstring> lines = engine_.TakeLines();
    ASSERT_EQ(1u, lines.size());
    EXPECT_EQ(L"ky Fun:Lua_RegistDll, Description:" + missing + L" it's not exists!\r\n", lines[0]);
}

TEST(RegVarByCSIDL, PublishesTheSpecialFolderForLaterExpansion) {
    EngineScript engine;
    const struct {
        const char* name;
        int csidl;
    } cases[] = {{"DESKTOP", CSIDL_DESKTOPDIRECTORY}, {"APPDATA_USER", CSIDL_APPDATA},
                 {"APPDATA_ALLUSER", CSIDL_COMMON_APPDATA}, {"COMMPROGRAMS", CSIDL_COMMON_PROGRAMS}};
    for (const auto& c : cases) {
        wchar_t folder[MAX_PATH] = {};
        // The expected folder comes from the same shell function. FALSE asks it not to create the
        // folder, and the assertion keeps an empty string from being taken as the expected value.
        ASSERT_TRUE(SHGetSpecialFolderPathW(nullptr, folder, c.csidl, FALSE)) << c.name;
        std::string call = std::string("return Lua_RegVarByCSIDL('") + c.name + "', " + std::to_string(c.csidl) + ")";
        EXPECT_EQ(std::vector<std::string>{"true"}, engine.Results(call)) << c.name;
        std::wstring wideName(c.name, c.name + strlen(c.name));
        // ExpandPath keeps undefined names as they are, so a variable that was not set would come
        // back as %DESKTOP% and fail the comparison.
        EXPECT_EQ(folder, script::ExpandPath(L"%" + wideName + L"%")) << c.name;
    }
    // What the scripts do next: host functions expand paths under it.
    wchar_t desktop[MAX_PATH] = {};
    SHGetSpecialFolderPathW(nullptr, desktop, CSIDL_DESKTOPDIRECTORY, FALSE);
    EXPECT_EQ(std::vector<std::string>{filetests::Utf8(desktop)}, engine.Results("return Lua_ExpandEnv('%DESKTOP%')"));
    std::wstring made = std::wstring(desktop) + L"\\h3_csidl";
    EXPECT_EQ(std::vector<std::string>{"true"}, engine.Results("return Lua_CreateDirectory('%DESKTOP%\\\\h3_csidl')"));
    // Removing the folder by its real path both proves that it was created there and cleans up.
    EXPECT_TRUE(RemoveDirectoryW(made.c_str()));
    // No lines were taken since the engine was constructed, so the single line also shows that the
    // four registrations and Lua_ExpandEnv wrote none.
    std::vector<std::wstring> lines = engine.TakeLines();
    ASSERT_EQ(1u, lines.size());
    EXPECT_EQ(L"ky Create Directory " + made + L"!\r\n", lines[0]);
}

TEST(RegVarByCSIDL, AnUnknownFolderIsReportedAndChangesNothing) {
    EngineScript engine;
    // A value set beforehand tells "left alone" apart from "cleared" or "overwritten" after the
    // failed call.
    SetEnvironmentVariableW(L"H3_CSIDL", L"before");
    EXPECT_EQ(std::vector<std::string>{"false"}, engine.Results("return Lua_RegVarByCSIDL('H3_CSIDL', 9999)"));
    EXPECT_EQ(L"before", script::ExpandPath(L"%H3_CSIDL%"));
    std::vector<std::wstring> lines = engine.TakeLines();
    ASSERT_EQ(4u, lines.size());
    EXPECT_EQ(L"ky SHGetSpecialFolderPathW csidl=9999 failed!\r\n", lines[0]);
    SetEnvironmentVariableW(L"H3_CSIDL", nullptr);
}

}  // namespace
