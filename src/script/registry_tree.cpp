// Depth-first deletion of a registry key tree.
#include "script/registry_tree.h"

#include "platform/unique_resource.h"

namespace script {
namespace {

using RegDeleteKeyExWFunction = LONG(WINAPI*)(HKEY, LPCWSTR, REGSAM, DWORD);

// RegDeleteKeyExW is missing from the oldest systems the installer supports; looked up once.
RegDeleteKeyExWFunction FindRegDeleteKeyEx() {
    // A null result is kept too, and sends DeleteTree to RegDeleteKeyW.
    static const RegDeleteKeyExWFunction function = reinterpret_cast<RegDeleteKeyExWFunction>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"advapi32.dll"), "RegDeleteKeyExW")));
    return function;
}

// RegOpenKeyExW opens the parent itself for an empty name, so DeleteTree would empty the parent.
// Null, "" and "\\" are caught; "\\Foo" is not.
bool NamesKeyItself(const wchar_t* name) {
    if (!name) return true;
    while (*name == L'\\') ++name;
    return *name == L'\0';
}

LONG DeleteTree(HKEY parent, const wchar_t* name) {
    platform::UniqueHKey key;
    LONG result = RegOpenKeyExW(parent, name, 0, kRegistryAccess, key.put());
    if (result != ERROR_SUCCESS) return result;
    for (;;) {
        // A key name has at most 255 characters, plus the terminator.
        wchar_t child[256] = {};
        DWORD length = 256;
        // Index 0 each time, because deleting a child moves the next one down to it. Returning on
        // a failed child keeps the loop from meeting it forever.
        if (RegEnumKeyExW(key.get(), 0, child, &length, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS)
            break;
        result = DeleteTree(key.get(), child);
        if (result != ERROR_SUCCESS) return result;
    }
    // A deleted key lingers until its last handle closes.
    key.reset();
    if (RegDeleteKeyExWFunction deleteKeyEx = FindRegDeleteKeyEx()) return deleteKeyEx(parent, name, 0, 0);
    return RegDeleteKeyW(parent, name);
}

}  // namespace

LONG DeleteKeyTree(HKEY parent, const wchar_t* name) {
    if (NamesKeyItself(name)) return ERROR_INVALID_PARAMETER;
    return DeleteTree(parent, name);
}

}  // namespace script
