// debugrun: runs a Windows program as its debugger and prints every debug-output line it
// writes, then its exit code; exits with the program's exit code.
//   debugrun PROGRAM [ARGS...]
#include <windows.h>

#include <cstdio>
#include <string>

#include "process_runner.h"

namespace {

// Quotes one argument for CreateProcess's command-line parser.
std::wstring Quote(const std::wstring& arg) {
    if (!arg.empty() && arg.find_first_of(L" \t\"") == std::wstring::npos) return arg;
    std::wstring out = L"\"";
    size_t slashes = 0;
    for (wchar_t c : arg) {
        if (c == L'\\') { ++slashes; continue; }
        out.append(c == L'"' ? slashes * 2 + 1 : slashes, L'\\');
        slashes = 0;
        out += c;
    }
    out.append(slashes * 2, L'\\');
    return out + L"\"";
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    if (argc < 2) {
        fprintf(stderr, "usage: debugrun PROGRAM [ARGS...]\n");
        return 2;
    }
    std::wstring commandLine = Quote(argv[1]);
    for (int i = 2; i < argc; ++i) commandLine += L" " + Quote(argv[i]);
    auto result = debugrun::RunAndCapture(commandLine, INFINITE);
    if (!result.started) {
        fprintf(stderr, "debugrun: cannot start %ls (error %lu)\n", argv[1], GetLastError());
        return 2;
    }
    for (const std::wstring& line : result.debugLines) {
        std::wstring shown = line;
        while (!shown.empty() && (shown.back() == L'\n' || shown.back() == L'\r')) shown.pop_back();
        int n = WideCharToMultiByte(CP_UTF8, 0, shown.c_str(), -1, nullptr, 0, nullptr, nullptr);
        std::string utf8(static_cast<size_t>(n), '\0');
        WideCharToMultiByte(CP_UTF8, 0, shown.c_str(), -1, utf8.data(), n, nullptr, nullptr);
        printf("%s\n", utf8.c_str());
    }
    printf("exit code: %lu\n", static_cast<unsigned long>(result.exitCode));
    return static_cast<int>(result.exitCode);
}
