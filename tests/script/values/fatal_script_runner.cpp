// Runs the Lua text given on its command line in the installer's script engine, as the
// installer runs its scripts: a script error goes to the engine's traceback handler.
//   fatal_script_runner "LUA TEXT"
#include <windows.h>

#include <string>

#include "platform/text.h"
#include "script/orv_script_engine.h"

int wmain(int argc, wchar_t** argv) {
    if (argc != 2) return 2;
    std::string chunk = platform::WideToUtf8(argv[1]);
    bool ran = script::ORVScriptEngine::Instance().DoBuffer(chunk.data(), chunk.size(), "fatal");
    return ran ? 0 : 1;
}
