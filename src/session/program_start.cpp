// What each program's executable does before its entry routine: compiled into the installer's
// and the uninstaller's entry objects, not into a library (a linker keeps a library's object
// only when something refers to it, and nothing refers to these).
#include <windows.h>

#include "platform/dll_search.h"
#include "script/orv_script_engine.h"

namespace {

// Before anything else runs, even the static constructors of other files: libraries are
// loaded by bare name only from the system folder, never from the folder the program was
// started from (for the uninstaller, its temporary folder). Statically imported libraries are
// all ones the loader takes from the system folder anyway; the others are delay-loaded, so
// they come through this search.
struct RestrictDllSearch {
    RestrictDllSearch() { platform::RestrictDllSearchToSystem(); }
};
[[maybe_unused]] RestrictDllSearch g_restrictDllSearch __attribute__((init_priority(101)));

// The script engine exists before wWinMain runs: its Lua state, libraries and host API are
// set up during static initialisation.
[[maybe_unused]] script::ORVScriptEngine& g_engine = script::ORVScriptEngine::Instance();

}  // namespace
