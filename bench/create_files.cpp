// The extraction benchmark's floor under Wine: makes the folders and files a list names, one
// byte each, with a time set, as an extraction does for every file, and nothing else.
//   bench_create_files LIST TARGET   LIST: one path a line (UTF-8, '\' separators) below TARGET
#include <windows.h>

#include <cstdio>
#include <string>
#include <vector>

int wmain(int argc, wchar_t** argv) {
    if (argc != 3) {
        fprintf(stderr, "usage: bench_create_files LIST TARGET\n");
        return 2;
    }
    FILE* list = _wfopen(argv[1], L"rb");
    if (!list) return 2;
    const std::wstring target = argv[2];
    std::vector<std::wstring> paths;  // read first: only the creation is timed by the caller's clock
    char line[4096];
    while (fgets(line, sizeof line, list)) {
        std::string name(line);
        while (!name.empty() && (name.back() == '\n' || name.back() == '\r')) name.pop_back();
        wchar_t wide[4096];
        if (!MultiByteToWideChar(CP_UTF8, 0, name.c_str(), -1, wide, 4096)) continue;
        paths.push_back(target + L"\\" + wide);
    }
    fclose(list);
    const FILETIME time = {0x12345678, 0x01d70000};
    int failed = 0;
    for (std::wstring& path : paths) {
        for (size_t i = target.size() + 1; i < path.size(); ++i) {
            if (path[i] != L'\\') continue;
            path[i] = 0;
            CreateDirectoryW(path.c_str(), nullptr);
            path[i] = L'\\';
        }
        HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_NEW,
                                  FILE_ATTRIBUTE_NORMAL, nullptr);
        if (file == INVALID_HANDLE_VALUE) {
            ++failed;
            continue;
        }
        DWORD written = 0;
        WriteFile(file, "x", 1, &written, nullptr);
        SetFileTime(file, nullptr, nullptr, &time);
        CloseHandle(file);
    }
    return failed ? 1 : 0;
}
