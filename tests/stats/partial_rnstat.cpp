// A statistics library with only four of the twenty exports, standing in for an older or
// damaged "rnstat.dll": each call appends its name and arguments to "rnstat.journal"
// beside the DLL, in the format of the product's library.
#include <windows.h>

#include <cstdio>
#include <mutex>
#include <string>

namespace {

std::mutex gJournalLock;

void Journal(const std::string& line) {
    HMODULE self = nullptr;
    GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                       reinterpret_cast<LPCWSTR>(&Journal), &self);
    wchar_t path[MAX_PATH];
    DWORD length = GetModuleFileNameW(self, path, MAX_PATH);
    std::wstring file(path, length);
    file = file.substr(0, file.find_last_of(L'\\') + 1) + L"rnstat.journal";
    std::lock_guard<std::mutex> guard(gJournalLock);
    if (FILE* out = _wfopen(file.c_str(), L"ab")) {
        std::fprintf(out, "%s\n", line.c_str());
        std::fclose(out);
    }
}

}  // namespace

extern "C" {

__declspec(dllexport) void WINAPI stat_appid(unsigned char appId) {
    Journal("stat_appid\t" + std::to_string(appId));
}
__declspec(dllexport) void WINAPI stat_unionid(int unionId) {
    Journal("stat_unionid\t" + std::to_string(unionId));
}
__declspec(dllexport) void WINAPI stat_mutilaction(const int* ids, int count, unsigned char flag) {
    std::string line = "stat_mutilaction\t";
    for (int i = 0; i < count; ++i) line += (i ? "," : "") + std::to_string(ids[i]);
    Journal(line + "\t" + std::to_string(count) + "\t" + std::to_string(flag));
}
__declspec(dllexport) void WINAPI stat_close(int value) {
    Journal("stat_close\t" + std::to_string(value));
}

}  // extern "C"
