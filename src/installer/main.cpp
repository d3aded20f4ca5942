// Entry point of the installer executable.
#include <windows.h>

#include "installer/startup.h"
#include "platform/dll_search.h"
#include "script/orv_script_engine.h"

namespace {

// Before anything else runs, even the static constructors of other files: libraries are
// loaded by bare name only from the system folder, never from the folder the installer
// was started from. (Statically imported libraries are all ones the loader takes from the
// system folder anyway; the others are delay-loaded, so they come through this search.)
struct RestrictDllSearch {
    RestrictDllSearch() { platform::RestrictDllSearchToSystem(); }
};
[[maybe_unused]] RestrictDllSearch g_restrictDllSearch __attribute__((init_priority(101)));

// The script engine exists before wWinMain runs: its Lua state, libraries and host API
// are set up during static initialisation.
[[maybe_unused]] script::ORVScriptEngine& g_engine = script::ORVScriptEngine::Instance();

}  // namespace

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int) { return installer::RunInstaller(instance); }
