// Registry work for DllRegisterServer / DllUnregisterServer. The CLSID and name come from
// the build (SHELLEXT_CLSID, SHELLEXT_NAME), one pair per extension built from this source.
#include "registration.h"

#include <string>

#include "platform/unique_resource.h"

// The address of this linker-provided symbol is the module's own handle. A null handle would name
// the host process instead, such as regsvr32.
extern "C" IMAGE_DOS_HEADER __ImageBase;

namespace shellext {

namespace {

const wchar_t kClassKey[] = L"CLSID\\" SHELLEXT_CLSID;

// Returns an empty string on failure. A result equal to the buffer size means the path was cut
// off, so the buffer doubles: a path of 300 characters fails at 260 and fits at 520.
std::wstring OwnPath() {
    std::wstring path(MAX_PATH, L'\0');
    for (;;) {
        DWORD n = GetModuleFileNameW(reinterpret_cast<HMODULE>(&__ImageBase), path.data(),
                                     static_cast<DWORD>(path.size()));
        if (n == 0) return L"";
        if (n < path.size()) return path.substr(0, n);
        path.resize(path.size() * 2);
    }
}

// The size is in bytes and includes the terminating null: "Apartment" is 9 characters, so 20
// bytes. A null name writes the key's default value.
LSTATUS SetText(HKEY key, const wchar_t* name, const std::wstring& value) {
    return RegSetValueExW(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                          static_cast<DWORD>((value.size() + 1) * sizeof(wchar_t)));
}

// Opens the key if it already exists, so registering again overwrites the old values.
LSTATUS CreateKey(HKEY parent, const wchar_t* subKey, platform::UniqueHKey& key) {
    return RegCreateKeyExW(parent, subKey, 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_WRITE, nullptr, key.put(),
                           nullptr);
}

}  // namespace

HRESULT Register() {
    const std::wstring path = OwnPath();
    if (path.empty()) return HRESULT_FROM_WIN32(GetLastError());
    platform::UniqueHKey classKey, serverKey;
    LSTATUS status = CreateKey(HKEY_CLASSES_ROOT, kClassKey, classKey);
    // Each step runs only if the previous ones succeeded, so status keeps the first error.
    if (status == ERROR_SUCCESS) status = SetText(classKey.get(), nullptr, SHELLEXT_NAME);
    if (status == ERROR_SUCCESS) status = CreateKey(classKey.get(), L"InprocServer32", serverKey);
    if (status == ERROR_SUCCESS) status = SetText(serverKey.get(), nullptr, path);
    if (status == ERROR_SUCCESS) status = SetText(serverKey.get(), L"ThreadingModel", L"Apartment");
    if (status != ERROR_SUCCESS) {
        // Its result is ignored so that the caller gets the error that stopped the registration.
        Unregister();  // no half-written registration is left behind
        return HRESULT_FROM_WIN32(status);
    }
    return S_OK;
}

HRESULT Unregister() {
    LSTATUS status = RegDeleteTreeW(HKEY_CLASSES_ROOT, kClassKey);
    return status == ERROR_SUCCESS || status == ERROR_FILE_NOT_FOUND ? S_OK : HRESULT_FROM_WIN32(status);
}

}  // namespace shellext
