// Lua_CreateShortcut: shell links read back through IShellLinkW, Internet shortcuts through
// IUniformResourceLocatorW, and the debug lines of each.
#include <gtest/gtest.h>

#include <shlobj.h>
#include <intshcut.h>

#include "engine_script.h"
#include "platform/com_support.h"

namespace {

using filetests::EngineScript;
using filetests::LuaString;

// The fields stay empty when the link cannot be loaded, so a failed read shows up as a wrong path
// in the comparisons.
struct LinkProperties {
    std::wstring path, workingDirectory, arguments, description;
};

// Loads a saved link into a fresh shell link object and reads its properties back. The COM scope
// is declared before the interface references because locals are destroyed in reverse order: the
// references have to be released before COM is closed.
LinkProperties ReadLink(const std::wstring& file) {
    platform::ScopedCoInitialize com;
    LinkProperties read;
    platform::ComRef<IShellLinkW> link;
    platform::ComRef<IPersistFile> persist;
    if (FAILED(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkW, link.put())) ||
        FAILED(link->QueryInterface(IID_IPersistFile, persist.put())) || FAILED(persist->Load(file.c_str(), STGM_READ)))
        return read;
    wchar_t text[1024] = {};
    // SLGP_RAWPATH gives the path as stored, so a variable left unexpanded in the link would still
    // be visible here.
    link->GetPath(text, 1024, nullptr, SLGP_RAWPATH);
    read.path = text;
    link->GetWorkingDirectory(text, 1024);
    read.workingDirectory = text;
    link->GetArguments(text, 1024);
    read.arguments = text;
    link->GetDescription(text, 1024);
    read.description = text;
    return read;
}

// Gives an empty text when the file cannot be loaded as an Internet shortcut or holds no URL. The
// COM scope comes first for the same reason as in ReadLink.
std::wstring ReadUrl(const std::wstring& file) {
    platform::ScopedCoInitialize com;
    platform::ComRef<IUniformResourceLocatorW> shortcut;
    platform::ComRef<IPersistFile> persist;
    if (FAILED(CoCreateInstance(CLSID_InternetShortcut, nullptr, CLSCTX_INPROC_SERVER, IID_IUniformResourceLocatorW,
                                shortcut.put())) ||
        FAILED(shortcut->QueryInterface(IID_IPersistFile, persist.put())) ||
        FAILED(persist->Load(file.c_str(), STGM_READ)))
        return L"";
    wchar_t* url = nullptr;
    if (FAILED(shortcut->GetURL(&url)) || !url) return L"";
    std::wstring text = url;
    // GetURL allocates the text and leaves it to the caller to free, so it is copied first.
    CoTaskMemFree(url);
    return text;
}

class Shortcut : public testing::Test {
protected:
    void SetUp() override {
        root_ = filetests::MakeScratchFolder(L"shortcut");
        // The folder name has a space in it, so the tests also cover a target path and working
        // directory that contain one.
        target_ = root_ + L"\\app dir\\app.exe";
        CreateDirectoryW((root_ + L"\\app dir").c_str(), nullptr);
        filetests::WriteFile(target_, "MZ");
        // Drops the debug lines gathered so far, as the tests count the lines their own calls
        // give.
        engine_.TakeLines();
    }
    void TearDown() override { filetests::RemoveTree(root_); }
    std::wstring root_, target_;
    EngineScript engine_;
};

// One call and the properties its link should have. The extra arguments are Lua source and bring
// their own leading comma, so an empty text leaves a call with two arguments.
struct LinkCase {
    const char* extraArguments;  // Lua text after target and link
    const wchar_t* arguments;
    const wchar_t* description;
};

TEST_F(Shortcut, ShellLinksCarryPathFolderAndTheOptionalProperties) {
    // The number of arguments decides, not their values: '/menu' alone is ignored, while '/menu'
    // followed by an explicit nil is stored. A nil in either place leaves that property empty, and
    // numbers are stored as their text.
    const LinkCase cases[] = {
        {"", L"", L""},
        {", '/menu'", L"", L""},  // three arguments: neither property is set
        {", '/menu', nil", L"/menu", L""},
        {", '/menu', '\xe6\x8f\x8f\xe8\xbf\xb0'", L"/menu", L"\u63cf\u8ff0"},
        {", nil, 'only text'", L"", L"only text"},
        {", 5, 6", L"5", L"6"},
    };
    int n = 0;
    for (const LinkCase& c : cases) {
        // The first case finds neither menu nor sub and needs both created; the later ones find
        // them in place.
        std::wstring link = root_ + L"\\menu\\sub\\link" + std::to_wstring(n++) + L".lnk";  // folders made on the way
        std::string call = "return Lua_CreateShortcut(" + LuaString(target_) + ", " + LuaString(link) + c.extraArguments + ")";
        EXPECT_EQ(std::vector<std::string>{"true"}, engine_.Results(call)) << c.extraArguments;
        LinkProperties read = ReadLink(link);
        EXPECT_EQ(target_, read.path) << c.extraArguments;
        // The script passes no working directory; it is the folder of the target.
        EXPECT_EQ(root_ + L"\\app dir", read.workingDirectory) << c.extraArguments;
        EXPECT_EQ(c.arguments, read.arguments) << c.extraArguments;
        EXPECT_EQ(c.description, read.description) << c.extraArguments;
        std::vector<std::wstring> lines = engine_.TakeLines();
        // Taking the lines in each round keeps the count at one per saved link.
        ASSERT_EQ(1u, lines.size());
        EXPECT_EQ(L"ky Save Shortcut " + link + L" \r\n", lines[0]);
    }
}

TEST_F(Shortcut, LinkPathAndFileTargetAreExpandedAndAnExistingLinkIsReplaced) {
    SetEnvironmentVariableW(L"H3_LINKS", root_.c_str());
    std::string call = "return Lua_CreateShortcut('%H3_LINKS%\\\\app dir\\\\app.exe', '%H3_LINKS%\\\\x.lnk', 'a', nil)";
    EXPECT_EQ(std::vector<std::string>{"true"}, engine_.Results(call));
    // The same link again with other arguments: reading b afterwards shows that the second save
    // replaced the first.
    call = "return Lua_CreateShortcut('%H3_LINKS%\\\\app dir\\\\app.exe', '%H3_LINKS%\\\\x.lnk', 'b', nil)";
    EXPECT_EQ(std::vector<std::string>{"true"}, engine_.Results(call));
    // The variable is gone before the link is read, so the full path found there must have been
    // put in when the link was saved.
    SetEnvironmentVariableW(L"H3_LINKS", nullptr);
    LinkProperties read = ReadLink(root_ + L"\\x.lnk");
    EXPECT_EQ(target_, read.path);
    EXPECT_EQ(L"b", read.arguments);
}

TEST_F(Shortcut, UrlTargetsBecomeInternetShortcutsUnexpanded) {
    // The name ends in .lnk, yet the file is read back as an Internet shortcut: the kind follows
    // the target, not the extension.
    std::wstring link = root_ + L"\\web\\site.lnk";
    std::string call = "return Lua_CreateShortcut('https://example.com/%TEMP%/p?q=1', " + LuaString(link) + ", 'x', 'y')";
    EXPECT_EQ(std::vector<std::string>{"true"}, engine_.Results(call));
    // %TEMP% has to survive as written, unlike in a file target, where variables are replaced.
    EXPECT_EQ(L"https://example.com/%TEMP%/p?q=1", ReadUrl(link));
    std::vector<std::wstring> lines = engine_.TakeLines();
    ASSERT_EQ(1u, lines.size());
    EXPECT_EQ(L"ky Save Shortcut " + link + L" \r\n", lines[0]);
}

TEST_F(Shortcut, ASaveThatFailsReportsTheStep) {
    // The link's folder is a file, so neither it nor the link can be made.
    filetests::WriteFile(root_ + L"\\blocked", "x");
    std::wstring link = root_ + L"\\blocked\\x.lnk";
    std::string call = "return Lua_CreateShortcut(" + LuaString(target_) + ", " + LuaString(link) + ")";
    EXPECT_EQ(std::vector<std::string>{"false"}, engine_.Results(call));
    std::vector<std::wstring> lines = engine_.TakeLines();
    ASSERT_EQ(4u, lines.size());
    EXPECT_EQ(L"ky Save " + link + L" failed!\r\n", lines[0]);
    // rfind with position 0 can match just at the start, so a result of 0 means the line begins
    // with this prefix. What follows it, such as the source line or the error code, is left open.
    EXPECT_EQ(0u, lines[1].rfind(L"ky ky file:", 0));
    EXPECT_EQ(0u, lines[2].rfind(L"ky ky line:", 0));
    EXPECT_EQ(0u, lines[3].rfind(L"ky ky err:", 0));
}

}  // namespace
