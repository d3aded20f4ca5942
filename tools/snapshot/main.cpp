// prefix_snapshot: records a Windows installation's files, registry and services, and
// compares two records.
//   prefix_snapshot save <file> [--skip <folder or HKLM\key>]...
//   prefix_snapshot diff <before> <after>   prints the lines that differ; exit 1 when any
//   prefix_snapshot wait <image name>       waits until no process of that name runs (an
//                                           uninstaller's private copy), two minutes at most
#include <windows.h>

#include <cstdio>
#include <cwchar>

#include "prefix_snapshot.h"
#include "process_wait.h"

int wmain(int argc, wchar_t** argv) {
    if (argc >= 3 && wcscmp(argv[1], L"save") == 0) {
        snapshot::Options options;
        for (int i = 3; i + 1 < argc; i += 2) {
            if (wcscmp(argv[i], L"--skip") != 0) continue;
            std::wstring what = argv[i + 1];
            (what.rfind(L"HK", 0) == 0 ? options.skipKeys : options.skipFolders).push_back(what);
        }
        snapshot::SettleFirstUse();
        return snapshot::Write(snapshot::Take(options), argv[2]) ? 0 : 2;
    }
    if (argc == 4 && wcscmp(argv[1], L"diff") == 0) {
        auto lines = snapshot::Difference(snapshot::Read(argv[2]), snapshot::Read(argv[3]));
        for (const std::string& line : lines) printf("%s\n", line.c_str());
        return lines.empty() ? 0 : 1;
    }
    if (argc == 3 && wcscmp(argv[1], L"wait") == 0) return snapshot::WaitForProcessesNamed(argv[2], 120000) ? 0 : 1;
    fprintf(stderr, "usage: prefix_snapshot save <file> [--skip <folder or key>]... | diff <before> <after> | wait <name>\n");
    return 2;
}
