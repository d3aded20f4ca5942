// Runs Lua text inside the installer's script engine for the C++ tests, and collects the
// exact debug lines written meanwhile.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

namespace filetests {

class EngineScript {
public:
    EngineScript();   // starts collecting debug lines
    ~EngineScript();  // stops

    // Runs code; "" when it ran to its end, else the error message.
    std::string Run(const std::string& code);
    // Runs code and gives its results as tostring would show them; an error as "error: ...".
    std::vector<std::string> Results(const std::string& code);
    // The debug lines written since the last call.
    std::vector<std::wstring> TakeLines();
};

// This test program's folder, e.g. for the test DLL built beside it.
std::wstring ProgramFolder();
// A new empty scratch folder under the temporary folder, named after name and the running
// test; removed by the caller.
std::wstring MakeScratchFolder(const wchar_t* name);
void RemoveTree(const std::wstring& path);
std::string Utf8(const std::wstring& text);
// The text of a Lua string literal for a path (backslashes doubled, in double quotes).
std::string LuaString(const std::wstring& text);
void WriteFile(const std::wstring& path, const char* text);

}  // namespace filetests
