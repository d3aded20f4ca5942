// Whom an install is for: the whole machine (the program asks for administrator rights,
// installs under Program Files, writes HKLM) or the user who starts it (no elevation, the
// user's own folders, HKCU). The build chooses the program's application manifest from the
// settings script's global_install_scope; the program reads its own manifest, so the
// installer, the uninstaller and the uninstaller's private copy agree without a script
// loaded, and a per-user program knows it even where every process runs as administrator.
#pragma once

#include <string>

namespace platform {

enum class InstallScope { kMachine, kUser };

// The scope this program's own manifest gives it: kUser when it runs as invoker.
InstallScope ThisProgramsScope();
inline bool IsPerUserInstall() { return ThisProgramsScope() == InstallScope::kUser; }

// The scope an application manifest's text states.
InstallScope ScopeOfManifest(const std::string& manifest);

}  // namespace platform
