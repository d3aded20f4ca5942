// The install script's start-up decisions from its command-line switches, the tags in the
// installer's file name, an earlier install and the settings. Each case runs a probe
// installer (the shipped install script with a probe appended that writes the decided
// globals after ORVSE_BeforeInit and ends the run), copied under the case's file name.
#include <gtest/gtest.h>

#include <windows.h>

#include <filesystem>
#include <map>
#include <string>

#include "error_box.h"
#include "install_test_support.h"
#include "test_files.h"

namespace fs = std::filesystem;
using namespace installtest;

namespace {

using Values = std::map<std::string, std::string>;

struct ProbeCase {
    const wchar_t* fileName;        // the installer is run under this name
    const wchar_t* arguments;
    bool silentNotAllowed;          // settings with global_enable_ss_install = false
    const wchar_t* registeredPath;  // InstallLocation of an earlier install, or none
    Values expected;                // the globals the probe must report (a subset)
    const wchar_t* userAppPath = nullptr;  // HKCU AppPath of an earlier install, or none
};

const Values kDefaults = {
    {"global_union_id", "26300"}, {"replace_union_id", "nil"}, {"g_default_uinon", "nil"},
    {"oem_union_id", "13000"}, {"installed_union_id", "0"}, {"global_cover_unionId", "false"},
    {"global_install_path", "C:\\Program Files\\ZUZeved"},
    {"global_ss_install", "false"}, {"global_ss_run", "false"}, {"global_show_completewindow", "true"},
    {"is_upgrade", "false"}, {"is_normal_update_install", "nil"}, {"is_force_update_install", "nil"},
    {"update_startup_type", "nil"}, {"global_startup_check", "true"},
    {"DesktopShortcutChk", "true"}, {"StartMenuShortcutChk", "true"}, {"QuickLaunchChk", "true"},
    {"ShouldStartWithWindowsChk", "true"}, {"InstallSearchServer", "true"},
};

// A long name, 200 units: with its folder the path stays within the 260 units a program
// can be started from.
const std::wstring kLongNameText = L"ZUZeved_26302_" + std::wstring(179, L'n') + L"@st.exe";
const wchar_t* const kLongName = kLongNameText.c_str();

const ProbeCase kCases[] = {
    // Nothing given: the settings and the defaults.
    {L"Setup.exe", L"", false, nullptr, kDefaults},
    // Channel id from the file name: <inner name>_<26300..26398>_<tag>, inner name in any case.
    {L"ZUZeved_26398_a.exe", L"", false, nullptr,
     {{"global_union_id", "26398"}, {"replace_union_id", "26398"}, {"g_default_uinon", "0"}}},
    {L"ZUZeved_26399_a.exe", L"", false, nullptr,
     {{"global_union_id", "26300"}, {"replace_union_id", "26399"}, {"g_default_uinon", "nil"}}},
    {L"ZUZeved_26300_x.exe", L"", false, nullptr, {{"global_union_id", "26300"}, {"g_default_uinon", "0"}}},
    {L"ZUZeved_26299_x.exe", L"", false, nullptr,
     {{"global_union_id", "26300"}, {"replace_union_id", "26299"}, {"g_default_uinon", "nil"}}},
    {L"zuzeved_26301_a_b.exe", L"", false, nullptr, {{"global_union_id", "26300"}, {"replace_union_id", "nil"}}},
    {L"ZUZEVED_26301_a.exe", L"", false, nullptr, {{"global_union_id", "26301"}}},
    {L"Other_26301_a.exe", L"", false, nullptr, {{"global_union_id", "26300"}, {"replace_union_id", "nil"}}},
    {L"ZUZeved_x-13001.exe", L"", false, nullptr, {{"oem_union_id", "13001"}, {"global_union_id", "26300"}}},
    // The command line comes after the file name and has no range check; comparisons are exact.
    {L"ZUZeved_26398_a.exe", L"-uid=26500", false, nullptr, {{"global_union_id", "26500"}, {"g_default_uinon", "0"}}},
    {L"Setup.exe", L"/uid:26310", false, nullptr, {{"global_union_id", "26310"}}},
    {L"Setup.exe", L"-UID=26500 /S", false, nullptr, {{"global_union_id", "26300"}, {"global_ss_install", "false"}}},
    // The install folder: an earlier install's, unless the command line names one, taken as is.
    {L"Setup.exe", L"", false, L"C:\\Earlier\\ZUZeved", {{"global_install_path", "C:\\Earlier\\ZUZeved"}}},
    {L"Setup.exe", L"-path:D:\\Tools", false, L"C:\\Earlier\\ZUZeved", {{"global_install_path", "D:\\Tools"}}},
    {L"Setup.exe", L"\"/path:C:\\a b\"", false, nullptr, {{"global_install_path", "C:\\a b"}}},
    // An empty stored folder or switch names no folder: the next source decides.
    {L"Setup.exe", L"", false, L"", {{"global_install_path", "C:\\Program Files\\ZUZeved"}}},
    {L"Setup.exe", L"", false, L"", {{"global_install_path", "C:\\Earlier\\User"}}, L"C:\\Earlier\\User"},
    {L"Setup.exe", L"-path=", false, L"C:\\Earlier\\ZUZeved", {{"global_install_path", "C:\\Earlier\\ZUZeved"}}},
    {L"Setup.exe", L"-path: /path:", false, nullptr, {{"global_install_path", "C:\\Program Files\\ZUZeved"}}},
    // Silent switches, with and without the settings allowing silent installs.
    {L"Setup.exe", L"/s", false, nullptr,
     {{"global_ss_install", "true"}, {"global_ss_run", "true"}, {"global_show_completewindow", "false"}}},
    {L"Setup.exe", L"/s", true, nullptr,
     {{"global_ss_install", "false"}, {"global_ss_run", "false"}, {"global_show_completewindow", "true"}}},
    {L"Setup.exe", L"/sUpdate", true, nullptr,
     {{"global_ss_install", "true"}, {"global_ss_run", "false"}, {"global_show_completewindow", "false"}}},
    {L"Setup.exe", L"/ForceUpdate /startup:3", false, nullptr,
     {{"is_upgrade", "true"}, {"is_force_update_install", "true"}, {"global_show_completewindow", "false"},
      {"update_startup_type", "3"}}},
    {L"Setup.exe", L"/NormalUpdate", false, nullptr,
     {{"is_upgrade", "true"}, {"is_normal_update_install", "true"}, {"global_show_completewindow", "true"}}},
    // Silent tags in the file name (any case): "@st" starts the product afterwards, "@stt" not.
    {L"Setup@st.exe", L"", false, nullptr, {{"global_ss_install", "true"}, {"global_ss_run", "true"}}},
    {L"Setup@STT.exe", L"", false, nullptr, {{"global_ss_install", "true"}, {"global_ss_run", "false"}}},
    {L"Setup@st.exe", L"", true, nullptr, {{"global_ss_install", "false"}, {"global_ss_run", "false"}}},
    // Option tags apply in silent mode only; of a pair the closing tag wins.
    {L"Setup@st@dto@dtc@smc@qlc@swc@ssc.exe", L"", false, nullptr,
     {{"DesktopShortcutChk", "false"}, {"StartMenuShortcutChk", "false"}, {"QuickLaunchChk", "false"},
      {"ShouldStartWithWindowsChk", "false"}, {"InstallSearchServer", "false"}}},
    {L"Setup@dtc@dto@smo.exe", L"/sUpdate", false, nullptr,
     {{"DesktopShortcutChk", "false"}, {"StartMenuShortcutChk", "true"}}},
    {L"Setup@dtc@smc.exe", L"", false, nullptr,
     {{"global_ss_install", "false"}, {"DesktopShortcutChk", "true"}, {"StartMenuShortcutChk", "true"}}},
    // Odd names: the defaults, or what the well-formed part says; never a script error.
    {L".exe", L"", false, nullptr, kDefaults},
    {L"_.exe", L"", false, nullptr, kDefaults},
    {L"__.exe", L"", false, nullptr, kDefaults},
    {L"ZUZeved__.exe", L"", false, nullptr, kDefaults},
    {L"ZUZeved_ _@st.exe", L"", false, nullptr,
     {{"global_union_id", "26300"}, {"replace_union_id", "nil"}, {"global_ss_install", "true"}}},
    {L"ZUZeved_26301_.exe", L"", false, nullptr, {{"global_union_id", "26301"}, {"g_default_uinon", "0"}}},
    {L"@.exe", L"", false, nullptr, kDefaults},
    {L"Setup@st@@.exe", L"", false, nullptr, {{"global_ss_install", "true"}, {"global_ss_run", "true"}}},
    {L"ZUZeved_x-.exe", L"", false, nullptr, {{"oem_union_id", "13000"}}},
    {L"ZUZeved_26301_a.exe.exe", L"", false, nullptr, {{"global_union_id", "26301"}}},
    {L"\U00020000\u00e9\u5c9a_26301_@stt.exe", L"", false, nullptr,
     {{"global_union_id", "26300"}, {"global_ss_install", "true"}, {"global_ss_run", "false"}}},
    {kLongName, L"", false, nullptr, {{"global_union_id", "26302"}, {"global_ss_install", "true"}}},
};

Values ReadValues(const std::wstring& path) {
    Values values;
    for (const std::string& line : Lines(testsupport::ReadWholeFile(path))) {
        size_t equals = line.find('=');
        if (equals != std::string::npos) values[line.substr(0, equals)] = line.substr(equals + 1);
    }
    return values;
}

bool SetRegText(HKEY root, const wchar_t* key, const wchar_t* name, const wchar_t* text) {
    return RegSetKeyValueW(root, key, name, REG_SZ, text, static_cast<DWORD>((wcslen(text) + 1) * sizeof(wchar_t))) ==
           ERROR_SUCCESS;
}

class StartupDecisions : public ::testing::Test {
protected:
    void SetUp() override { RemoveProductTraces(); }
    void TearDown() override { RemoveProductTraces(); }
};

TEST_F(StartupDecisions, FollowSwitchesFileNameTagsAndSettings) {
    TestFolders folders(L"probe");
    int index = 0;
    for (const ProbeCase& c : kCases) {
        SCOPED_TRACE(Narrow(std::wstring(c.fileName) + L" " + c.arguments) +
                     (c.silentNotAllowed ? " (silent installs not allowed)" : ""));
        RemoveProductTraces();
        if (c.registeredPath) {
            ASSERT_TRUE(SetRegText(HKEY_LOCAL_MACHINE, kUninstallKey, L"InstallLocation", c.registeredPath));
        }
        if (c.userAppPath) {
            ASSERT_TRUE(SetRegText(HKEY_CURRENT_USER, kProductKey, L"AppPath", c.userAppPath));
        }
        // Each case in a folder of its own: the file name is what the script reads.
        std::wstring caseDir = folders.root + L"\\case" + std::to_wstring(++index);
        fs::create_directories(caseDir);
        std::wstring exe = caseDir + L"\\" + c.fileName;
        fs::copy_file(testsupport::BesideTestProgram(c.silentNotAllowed ? L"install_probe_setup_no_silent.exe"
                                                                         : L"install_probe_setup.exe"),
                      exe);
        std::wstring out = caseDir + L"\\decided.txt";

        ScopedEnvironment env;
        env.Set(L"INSTALL_PROBE_OUT", out);
        env.Set(L"TEMP", folders.temp);
        env.Set(L"TMP", folders.temp);
        // "/InstallSlience false": a second installer may go on, and the mode is still the
        // script's choice.
        auto result = debugrun::RunAndCapture(L"\"" + exe + L"\" /InstallSlience false " + c.arguments);
        ASSERT_TRUE(result.started);
        EXPECT_EQ(result.exitCode, 0u);

        Values decided = ReadValues(out);
        ASSERT_FALSE(decided.empty()) << "the probe wrote nothing";
        for (const auto& [name, value] : c.expected) {
            auto it = decided.find(name);
            ASSERT_NE(it, decided.end()) << name;
            EXPECT_EQ(it->second, value) << name;
        }
    }
}

// A stored channel id is what the install will report; one that is not a number makes
// the install overwrite the stored ids.
TEST_F(StartupDecisions, ReadTheChannelOfAnEarlierInstall) {
    TestFolders folders(L"probe-union");
    struct {
        HKEY root;
        bool asText;
        const char* installed;
        const char* cover;
    } cases[] = {
        {HKEY_CURRENT_USER, false, "26310", "false"},
        {HKEY_LOCAL_MACHINE, false, "26310", "false"},
        {HKEY_CURRENT_USER, true, "nil", "true"},
    };
    std::wstring exe = folders.root + L"\\Setup.exe";
    fs::copy_file(testsupport::BesideTestProgram(L"install_probe_setup.exe"), exe);
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.root == HKEY_CURRENT_USER ? "HKCU" : "HKLM") + (c.asText ? " text" : " number"));
        RemoveProductTraces();
        HKEY key;
        ASSERT_EQ(RegCreateKeyExW(c.root, kProductKey, 0, nullptr, 0, KEY_SET_VALUE, nullptr, &key, nullptr),
                  ERROR_SUCCESS);
        DWORD number = 26310;
        const wchar_t text[] = L"channel";
        if (c.asText)
            RegSetValueExW(key, L"UnionId", 0, REG_SZ, reinterpret_cast<const BYTE*>(text), sizeof text);
        else
            RegSetValueExW(key, L"UnionId", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&number), sizeof number);
        RegCloseKey(key);

        std::wstring out = folders.root + L"\\decided.txt";
        ScopedEnvironment env;
        env.Set(L"INSTALL_PROBE_OUT", out);
        env.Set(L"TEMP", folders.temp);
        env.Set(L"TMP", folders.temp);
        auto result = debugrun::RunAndCapture(L"\"" + exe + L"\" /InstallSlience false");
        EXPECT_EQ(result.exitCode, 0u);
        Values decided = ReadValues(out);
        EXPECT_EQ(decided["installed_union_id"], c.installed);
        EXPECT_EQ(decided["global_cover_unionId"], c.cover);
        EXPECT_EQ(decided["global_union_id"], "26300");
    }
}

}  // namespace
