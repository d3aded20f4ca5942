// One uninstall at a time per machine. The uninstaller takes the installer's single-instance
// mutex under a name of its own: the installer's name (from the settings, as the installer
// makes it) with "Uninstall" before the app id, so that an uninstall and an install of the
// same product keep their own names.
#pragma once

namespace uninstall {

// The suffix of the installer's base name that names the uninstaller's mutex.
inline constexpr wchar_t kUninstallMutexSuffix[] = L"Uninstall";

// Takes the uninstaller's name for the rest of this process. False when another uninstaller
// of the product holds it (its page, when it shows one, is brought to the front). The
// settings script must have run.
bool TakeUninstallInstance();

// Gives the name up again: the private copy takes it.
void ReleaseUninstallInstance();

}  // namespace uninstall
