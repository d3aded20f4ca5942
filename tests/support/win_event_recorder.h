// Records the WinEvents a window raises, as a screen reader receives them: an out-of-context
// hook on a thread of its own (which pumps the messages the hook is delivered by), reading
// each event's object through AccessibleObjectFromEvent while it is fresh.
#pragma once

#include <windows.h>

#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace windowtest {

struct RecordedEvent {
    DWORD event = 0;
    long role = 0;
    std::wstring name, value;
    long states = 0;
};

class WinEventRecorder {
public:
    // Records the client-area events of every window of this class.
    explicit WinEventRecorder(std::wstring windowClass);
    ~WinEventRecorder();
    WinEventRecorder(const WinEventRecorder&) = delete;
    WinEventRecorder& operator=(const WinEventRecorder&) = delete;

    bool Started() const { return started_; }
    std::vector<RecordedEvent> Events();
    // Waits until an event of this kind that matches has been recorded.
    bool WaitFor(DWORD event, const std::function<bool(const RecordedEvent&)>& match, DWORD timeoutMs = 20000);

private:
    static void CALLBACK OnEvent(HWINEVENTHOOK, DWORD event, HWND window, LONG object, LONG child, DWORD, DWORD);
    void Run();

    std::wstring windowClass_;
    std::mutex lock_;
    std::condition_variable changed_;
    std::vector<RecordedEvent> events_;
    bool ready_ = false;
    bool started_ = false;
    DWORD threadId_ = 0;
    std::thread thread_;
};

}  // namespace windowtest
