// Finds the folder of this DLL from its own image base, whatever name it was loaded by.
#include "module_folder.h"

#include <windows.h>

extern "C" IMAGE_DOS_HEADER __ImageBase;

namespace rnstat {

std::wstring ModuleFolder() {
    HMODULE self = reinterpret_cast<HMODULE>(&__ImageBase);
    // Grow the buffer until the path fits: install folders may be longer than MAX_PATH.
    std::wstring path(MAX_PATH, L'\0');
    for (;;) {
        DWORD n = GetModuleFileNameW(self, path.data(), static_cast<DWORD>(path.size()));
        if (n == 0) return L".";
        if (n < path.size()) {
            path.resize(n);
            break;
        }
        path.resize(path.size() * 2);
    }
    size_t slash = path.find_last_of(L"\\/");
    return slash == std::wstring::npos ? L"." : path.substr(0, slash);
}

}  // namespace rnstat
