// An in-process COM server for the registration tests. Its entry points do real registry
// work and record each call, so a test sees which one ran, in which order, and with what:
//   HKCU\Software\InstallerTests\<this DLL's file name>
//     "Calls"  REG_SZ  e.g. "DllRegisterServer;DllInstall(1,);"
//     "Answer" REG_DWORD, optional: the HRESULT DllRegisterServer/DllUnregisterServer return
//     Server\InprocServer32 (default) = the DLL's path while registered
#include <windows.h>

#include <string>

namespace {

HMODULE g_module = nullptr;

std::wstring ModulePath() {
    wchar_t path[MAX_PATH] = {};
    GetModuleFileNameW(g_module, path, MAX_PATH);
    return path;
}

std::wstring RecordKey() {
    std::wstring path = ModulePath();
    return L"Software\\InstallerTests\\" + path.substr(path.find_last_of(L'\\') + 1);
}

void Record(const std::wstring& call) {
    HKEY key = nullptr;
    if (RegCreateKeyExW(HKEY_CURRENT_USER, RecordKey().c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key,
                        nullptr) != ERROR_SUCCESS)
        return;
    wchar_t calls[2048] = {};
    DWORD size = sizeof calls - sizeof(wchar_t);
    RegQueryValueExW(key, L"Calls", nullptr, nullptr, reinterpret_cast<BYTE*>(calls), &size);
    std::wstring text = std::wstring(calls) + call + L";";
    RegSetValueExW(key, L"Calls", 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()),
                   static_cast<DWORD>((text.size() + 1) * sizeof(wchar_t)));
    RegCloseKey(key);
}

HRESULT Answer() {
    DWORD answer = S_OK;
    DWORD size = sizeof answer;
    RegGetValueW(HKEY_CURRENT_USER, RecordKey().c_str(), L"Answer", RRF_RT_REG_DWORD, nullptr, &answer, &size);
    return static_cast<HRESULT>(answer);
}

}  // namespace

extern "C" BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, void*) {
    if (reason == DLL_PROCESS_ATTACH) g_module = instance;
    return TRUE;
}

extern "C" __declspec(dllexport) HRESULT STDAPICALLTYPE DllRegisterServer() {
    Record(L"DllRegisterServer");
    std::wstring path = ModulePath();
    std::wstring server = RecordKey() + L"\\Server\\InprocServer32";
    RegSetKeyValueW(HKEY_CURRENT_USER, server.c_str(), nullptr, REG_SZ, path.c_str(),
                    static_cast<DWORD>((path.size() + 1) * sizeof(wchar_t)));
    return Answer();
}

extern "C" __declspec(dllexport) HRESULT STDAPICALLTYPE DllUnregisterServer() {
    Record(L"DllUnregisterServer");
    RegDeleteTreeW(HKEY_CURRENT_USER, (RecordKey() + L"\\Server").c_str());
    return Answer();
}

extern "C" __declspec(dllexport) HRESULT STDAPICALLTYPE DllInstall(BOOL install, const wchar_t* commandLine) {
    Record(L"DllInstall(" + std::to_wstring(install ? 1 : 0) + L"," + (commandLine ? commandLine : L"") + L")");
    return S_OK;
}
