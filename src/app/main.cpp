// Entry point of the installer executable.
#include <windows.h>

#include "app/startup.h"
#include "script/orv_script_engine.h"

namespace {

// The script engine exists before wWinMain runs: its Lua state, libraries and host API
// are set up during static initialisation.
[[maybe_unused]] script::ORVScriptEngine& g_engine = script::ORVScriptEngine::Instance();

}  // namespace

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int) { return app::RunInstaller(instance); }
