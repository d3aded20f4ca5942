/*
 * Helpers that let a test compare documented tables with what a started process prints and shows.
 * The README reader and the output capture are plain calls that share no state. The window watcher
 * runs a thread of its own for as long as the object lives, polling the desktop, noting new
 * windows and answering or closing them. Its list of seen windows is shared with the caller under
 * a lock.
 */
#include "deploy_test_support.h"

#include <algorithm>

#include "deploy_test_paths.h"
#include "message_box.h"
#include "platform/unique_resource.h"
#include "test_files.h"

namespace deploytest {

std::vector<TableRow> ReadmeTable(const std::string& section) {
    std::string text = testsupport::ReadWholeFile(DEPLOY_README);
    std::vector<TableRow> rows;
    bool inSection = false, header = true;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(start, end - start);
        start = end + 1;
        if (line.rfind("## ", 0) == 0) {
            inSection = line == "## " + section;
            continue;
        }
        if (!inSection || line.empty() || line[0] != '|') continue;
        // Tested before the header flag, so a rule line never uses up the one header skip.
        if (line.find_first_not_of("|- ") == std::string::npos) continue;  // the rule under the header
        if (header) {
            header = false;
            continue;
        }
        line.erase(std::remove(line.begin(), line.end(), '`'), line.end());
        // "| `a` | b |" is "| a | b |" by now, 9 characters; the 5 from index 2 give "a | b",
        // split into "a" and "b". Later " | " separators stay in the second part.
        std::string inner = line.substr(2, line.size() - 4);  // without "| " and " |"
        size_t split = inner.find(" | ");
        rows.push_back({inner.substr(0, split), split == std::string::npos ? "" : inner.substr(split + 3)});
    }
    return rows;
}

CapturedRun RunCapturingOutput(const std::wstring& commandLine, DWORD timeoutMs) {
    CapturedRun run;
    SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
    HANDLE readEnd = nullptr, writeEnd = nullptr;
    if (!CreatePipe(&readEnd, &writeEnd, &inherit, 0)) return run;
    platform::UniqueHandle reader(readEnd), writer(writeEnd);
    // Only the write end may pass to the child; the read end stays private to this process.
    SetHandleInformation(readEnd, HANDLE_FLAG_INHERIT, 0);
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdOutput = writeEnd;
    startup.hStdError = writeEnd;
    startup.hStdInput = nullptr;
    PROCESS_INFORMATION info{};
    // CreateProcessW may write into its command line, so it gets a modifiable copy.
    std::wstring line = commandLine;
    if (!CreateProcessW(nullptr, line.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup, &info))
        return run;
    platform::UniqueHandle process(info.hProcess), thread(info.hThread);
    writer.reset();  // the child holds the only write end: reading ends when it does
    run.started = true;
    char buffer[4096];
    DWORD got = 0;
    while (ReadFile(readEnd, buffer, sizeof buffer, &got, nullptr) && got) run.output.append(buffer, got);
    // Exit code 99 marks a child that outlived the wait and was ended here.
    if (WaitForSingleObject(info.hProcess, timeoutMs) != WAIT_OBJECT_0) TerminateProcess(info.hProcess, 99);
    GetExitCodeProcess(info.hProcess, &run.exitCode);
    return run;
}

namespace {

// Returning TRUE keeps the enumeration going to the next window.
BOOL CALLBACK AddVisibleWindow(HWND window, LPARAM found) {
    if (IsWindowVisible(window)) reinterpret_cast<std::vector<HWND>*>(found)->push_back(window);
    return TRUE;
}

}  // namespace

// The thread is the last member declared, so the flag, lock and lists exist before Loop first uses
// them.
WindowWatcher::WindowWatcher(bool closeWindows) : closeWindows_(closeWindows), thread_([this] { Loop(); }) {}

// Joining here keeps Loop from touching members that are being destroyed.
WindowWatcher::~WindowWatcher() {
    stop_ = true;
    thread_.join();
}

std::vector<std::wstring> WindowWatcher::Seen() const {
    std::lock_guard<std::mutex> hold(lock_);
    return seen_;
}

void WindowWatcher::Loop() {
    while (!stop_) {
        std::vector<HWND> windows;
        EnumWindows(AddVisibleWindow, reinterpret_cast<LPARAM>(&windows));
        for (HWND window : windows) {
            DWORD pid = 0;
            GetWindowThreadProcessId(window, &pid);
            if (!testsupport::IsChildOfThisProcess(pid)) continue;
            wchar_t className[128] = {}, caption[256] = {};
            GetClassNameW(window, className, 128);
            InternalGetWindowText(window, caption, 256);  // sends no message to a process held by its debugger
            {
                std::lock_guard<std::mutex> hold(lock_);
                // Each pass meets the same windows again, so a handle already noted is not
                // recorded twice.
                if (std::find(handles_.begin(), handles_.end(), window) == handles_.end()) {
                    handles_.push_back(window);
                    seen_.push_back(std::wstring(className) + L": " + caption);
                }
            }
            // #32770 is the system's dialog class, which message boxes use; other windows get at
            // most a close request, repeated each pass while they stay visible.
            if (std::wstring(className) != L"#32770") {
                if (closeWindows_) PostMessageW(window, WM_CLOSE, 0, 0);
                continue;
            }
            std::wstring title = caption;
            int answer = title == L"提示" ? IDIGNORE : title == L"probe caption" ? IDNO : IDOK;
            testsupport::PressBoxButton(window, answer);
        }
        Sleep(20);
    }
}

}  // namespace deploytest
