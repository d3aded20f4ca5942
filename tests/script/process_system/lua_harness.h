// Runs Lua chunks in the installer's script engine and collects debug lines, for the tests
// of host functions that need a peer or a second thread.
#pragma once

#include <windows.h>

#include <mutex>
#include <string>
#include <vector>

extern "C" {
#include <lauxlib.h>
#include <lua.h>
}

#include "platform/debug_output.h"
#include "platform/text.h"
#include "script/orv_script_engine.h"

namespace testlua {

inline lua_State* State() { return script::ORVScriptEngine::Instance().GetLuaState(); }

// Runs chunk with the stack cleared first; on success its results are left on the stack.
// Returns "" or the error message.
inline std::string Run(const std::string& chunk) {
    lua_State* L = State();
    lua_settop(L, 0);
    if (luaL_dostring(L, chunk.c_str()) == LUA_OK) return std::string();
    std::string error = lua_tostring(L, -1);
    lua_settop(L, 0);
    return error.empty() ? "error" : error;
}

// Lua string literal for text (UTF-8), quoted.
inline std::string Quote(const std::wstring& text) {
    std::string out = "\"";
    for (char c : platform::WideToUtf8(text)) {
        if (c == '\\' || c == '"') out += '\\';
        out += c;
    }
    return out + "\"";
}

// Collects the exact wide text of every debug line while it lives.
class DebugLines {
public:
    DebugLines() {
        platform::SetDebugLineObserver([this](const std::wstring& line) {
            std::lock_guard<std::mutex> guard(lock_);
            lines_.push_back(line);
        });
    }
    ~DebugLines() { platform::SetDebugLineObserver(nullptr); }
    std::vector<std::wstring> Take() {
        std::lock_guard<std::mutex> guard(lock_);
        return std::exchange(lines_, {});
    }
    bool Has(const std::wstring& line) {
        std::lock_guard<std::mutex> guard(lock_);
        for (const std::wstring& l : lines_)
            if (l == line) return true;
        return false;
    }

private:
    std::mutex lock_;
    std::vector<std::wstring> lines_;
};

}  // namespace testlua
