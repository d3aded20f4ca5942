// Where the installer loads libraries from. An installer is usually started from a
// Downloads folder, where any file a browser saved sits beside it: no library may come
// from there by its bare name.
#pragma once

namespace platform {

// Limits the search for every later load by bare name (LoadLibrary, delay-loaded imports)
// to the system folder. Falls back to taking the current folder out of the search where
// the system lacks SetDefaultDllDirectories (Windows 7 without its update).
void RestrictDllSearchToSystem();

}  // namespace platform
