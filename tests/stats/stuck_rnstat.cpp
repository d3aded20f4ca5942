// A statistics library whose close never returns, standing in for a product library that
// hangs on its way out (a send that waits for an answer that never comes). Its close
// leaves "stat_close.entered" beside the DLL first, so a test knows it got that far.
#include <windows.h>

#include <string>

extern "C" {

__declspec(dllexport) void WINAPI stat_close(int) {
    HMODULE self = nullptr;
    GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                       reinterpret_cast<LPCWSTR>(&stat_close), &self);
    wchar_t path[MAX_PATH];
    std::wstring file(path, GetModuleFileNameW(self, path, MAX_PATH));
    file = file.substr(0, file.find_last_of(L'\\') + 1) + L"stat_close.entered";
    HANDLE marker = CreateFileW(file.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    if (marker != INVALID_HANDLE_VALUE) CloseHandle(marker);
    Sleep(INFINITE);
}

}  // extern "C"
