// Entry point of the uninstaller executable.
#include <windows.h>

#include "platform/dll_search.h"
#include "script/orv_script_engine.h"
#include "uninstaller/uninstaller.h"

namespace {

// As in the installer: before anything else, libraries load by bare name only from the
// system folder, never from the (temporary) folder the uninstaller runs from.
struct RestrictDllSearch {
    RestrictDllSearch() { platform::RestrictDllSearchToSystem(); }
};
[[maybe_unused]] RestrictDllSearch g_restrictDllSearch __attribute__((init_priority(101)));

[[maybe_unused]] script::ORVScriptEngine& g_engine = script::ORVScriptEngine::Instance();

}  // namespace

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int) { return uninstall::RunUninstaller(instance); }
