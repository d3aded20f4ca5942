// Library search restricted to the system folders before any library is loaded by name.
#include "platform/dll_search.h"

#include <windows.h>

namespace platform {

void RestrictDllSearchToSystem() {
    // Looked up at run time: Windows 7 has the function only with KB2533623.
    using SetDefaultDirs = BOOL(WINAPI*)(DWORD);
    HMODULE kernel = GetModuleHandleW(L"kernel32.dll");
    auto setDefault = reinterpret_cast<SetDefaultDirs>(
        reinterpret_cast<void*>(GetProcAddress(kernel, "SetDefaultDllDirectories")));
    if (setDefault && setDefault(LOAD_LIBRARY_SEARCH_SYSTEM32)) return;
    SetDllDirectoryW(L"");
}

}  // namespace platform
