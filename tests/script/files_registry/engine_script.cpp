// Test harness: Lua text run in the engine's own state, debug lines caught in-process.
#include "engine_script.h"

#include <shellapi.h>

#include <gtest/gtest.h>

#include <mutex>

extern "C" {
#include <lauxlib.h>
#include <lua.h>
}

#include "platform/debug_output.h"
#include "platform/text.h"
#include "script/orv_script_engine.h"

namespace filetests {
namespace {

// Runs Lua source in the installer's script engine and turns the results into strings that tests
// can compare, while an observer gathers debug lines. RunChunk leaves results or an error on the
// Lua stack; Results converts them and restores the stack height. The lines live in globals
// guarded by g_lock, not in the object, so one EngineScript at a time should be alive:
// constructing one clears the list and destroying one removes the observer. The remaining
// functions prepare scratch folders, files and quoted paths.
std::mutex g_lock;
std::vector<std::wstring> g_lines;

int Traceback(lua_State* L) {
    // Level 1 leaves this handler itself out of the trace. An error value that is not a string
    // gives a null message, and the trace then stands alone.
    luaL_traceback(L, L, lua_tostring(L, 1), 1);
    return 1;
}

// Loads and runs code with a traceback handler; leaves the results (or the error) on the stack.
int RunChunk(lua_State* L, const std::string& code) {
    // The handler must lie below the chunk, since lua_pcall removes the function and its results
    // take that place while the handler's index stays valid.
    lua_pushcfunction(L, Traceback);
    int handler = lua_gettop(L);
    int status = luaL_loadbufferx(L, code.data(), code.size(), "=test", "t");
    if (status == LUA_OK) status = lua_pcall(L, 0, LUA_MULTRET, handler);
    // Taking the handler out moves the results down by one, so the first is at base + 1, where
    // Results starts reading.
    lua_remove(L, handler);
    return status;
}

}  // namespace

EngineScript::EngineScript() {
    {
        std::lock_guard<std::mutex> guard(g_lock);
        g_lines.clear();  // lines of an earlier test in the same run
    }
    platform::SetDebugLineObserver([](const std::wstring& line) {
        std::lock_guard<std::mutex> guard(g_lock);
        g_lines.push_back(line);
    });
}

EngineScript::~EngineScript() { platform::SetDebugLineObserver(nullptr); }

std::string EngineScript::Run(const std::string& code) {
    std::vector<std::string> results = Results(code);
    // Errors are told by their prefix, so a script whose first result starts with "error: " counts
    // as failed too.
    if (!results.empty() && results[0].rfind("error: ", 0) == 0) return results[0];
    return std::string();
}

std::vector<std::string> EngineScript::Results(const std::string& code) {
    lua_State* L = script::ORVScriptEngine::Instance().GetLuaState();
    int base = lua_gettop(L);
    int status = RunChunk(L, code);
    std::vector<std::string> results;
    if (status != LUA_OK) {
        const char* message = lua_tostring(L, -1);
        results.push_back(std::string("error: ") + (message ? message : "?"));
    } else {
        for (int i = base + 1; i <= lua_gettop(L); ++i) {
            // luaL_tolstring pushes a string and leaves the value itself unchanged. The pop brings
            // the top back, which the loop condition reads again on each pass.
            results.push_back(luaL_tolstring(L, i, nullptr));
            lua_pop(L, 1);
        }
    }
    lua_settop(L, base);
    return results;
}

std::vector<std::wstring> EngineScript::TakeLines() {
    std::lock_guard<std::mutex> guard(g_lock);
    std::vector<std::wstring> lines;
    lines.swap(g_lines);
    return lines;
}

std::wstring ProgramFolder() {
    wchar_t path[MAX_PATH] = {};
    GetModuleFileNameW(nullptr, path, MAX_PATH);
    std::wstring folder = path;
    return folder.substr(0, folder.find_last_of(L'\\'));
}

std::wstring MakeScratchFolder(const wchar_t* name) {
    wchar_t temp[MAX_PATH] = {};
    GetTempPathW(MAX_PATH, temp);
    // ctest runs the tests of one fixture side by side: each test gets its own folder.
    std::wstring folder = std::wstring(temp) + L"h3_" + name;
    // For the name "question" in the test IgnoreCountsAsDoneAndSaysSo the folder is
    // h3_question_IgnoreCountsAsDoneAndSaysSo. Outside a running test the name stands alone.
    if (const testing::TestInfo* test = testing::UnitTest::GetInstance()->current_test_info())
        folder += L"_" + platform::AnsiToWide(test->name());
    RemoveTree(folder);
    CreateDirectoryW(folder.c_str(), nullptr);
    return folder;
}

void RemoveTree(const std::wstring& path) {
    // pFrom is a list ended by two nulls: c_str() supplies one and this adds the other.
    std::wstring from = path + L'\0';
    SHFILEOPSTRUCTW op = {};
    op.wFunc = FO_DELETE;
    op.pFrom = from.c_str();
    op.fFlags = FOF_SILENT | FOF_NOCONFIRMATION | FOF_NOERRORUI;
    SHFileOperationW(&op);
}

std::string Utf8(const std::wstring& text) { return platform::WideToUtf8(text); }

std::string LuaString(const std::wstring& text) {
    std::string quoted = "\"";
    for (char c : Utf8(text)) {
        // Bytes of multi-byte UTF-8 characters are 0x80 or higher, so none is mistaken for a
        // backslash or quote.
        if (c == '\\' || c == '"') quoted += '\\';
        quoted += c;
    }
    return quoted + "\"";
}

void WriteFile(const std::wstring& path, const char* text) {
    HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return;
    DWORD written = 0;
    ::WriteFile(file, text, static_cast<DWORD>(strlen(text)), &written, nullptr);
    CloseHandle(file);
}

}  // namespace filetests
