// The installer's command line: "/"-separated tokens, each a key, a space and a value
// ("/InstallListenWnd 657930 /InstallSlience true").
#pragma once

#include <map>
#include <string>

namespace session {

class CommandLineArgs {
public:
    // Adds every token of commandLine (the whole process command line, program path
    // included); a later token with the same key replaces the earlier value.
    void Parse(const wchar_t* commandLine);
    // The value of key (case-sensitive); false and "" when the key is absent.
    bool Get(const std::wstring& key, std::wstring& value) const;
    bool Has(const std::wstring& key) const { return args_.count(key) != 0; }

private:
    std::map<std::wstring, std::wstring> args_;
};

}  // namespace session
