// What the deployment tests share: the README's tables, a run that captures standard
// output, and a watcher that records (and answers) every window a started process shows.
#pragma once

#include <windows.h>

#include <atomic>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace deploytest {

// The rows of the README table under "## <section>", header row left out, backticks
// removed: first cell and the rest of the row.
struct TableRow {
    std::string first, rest;
};
std::vector<TableRow> ReadmeTable(const std::string& section);

struct CapturedRun {
    bool started = false;
    DWORD exitCode = 0;
    std::string output;  // standard output, as bytes
};
CapturedRun RunCapturingOutput(const std::wstring& commandLine, DWORD timeoutMs = 60000);

// Every visible top-level window of a process this test started, seen while the watcher
// lives. Message boxes are answered as a user would (Ignore for the failed deletion, No
// for the probe's question, OK otherwise), so an attended run ends too; with closeWindows,
// other windows are closed as the user would close them.
class WindowWatcher {
public:
    explicit WindowWatcher(bool closeWindows = false);
    ~WindowWatcher();
    WindowWatcher(const WindowWatcher&) = delete;
    WindowWatcher& operator=(const WindowWatcher&) = delete;
    std::vector<std::wstring> Seen() const;  // "class: caption", in the order first seen

private:
    void Loop();
    const bool closeWindows_;
    std::atomic<bool> stop_{false};
    mutable std::mutex lock_;
    std::vector<HWND> handles_;
    std::vector<std::wstring> seen_;
    std::thread thread_;
};

}  // namespace deploytest
