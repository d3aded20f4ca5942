#include "win_event_recorder.h"

#include <oleacc.h>

#include <chrono>

namespace windowtest {
namespace {

// The recorder of the hook's thread: each recorder has a thread of its own.
thread_local WinEventRecorder* t_recorder = nullptr;

std::wstring TakeBstr(BSTR text) {
    std::wstring s = text ? std::wstring(text, SysStringLen(text)) : std::wstring();
    SysFreeString(text);
    return s;
}

}  // namespace

WinEventRecorder::WinEventRecorder(std::wstring windowClass) : windowClass_(std::move(windowClass)) {
    thread_ = std::thread([this] { Run(); });
    std::unique_lock<std::mutex> hold(lock_);
    changed_.wait(hold, [this] { return ready_; });
}

WinEventRecorder::~WinEventRecorder() {
    PostThreadMessageW(threadId_, WM_QUIT, 0, 0);
    thread_.join();
}

void WinEventRecorder::Run() {
    CoInitialize(nullptr);
    t_recorder = this;
    MSG msg;
    PeekMessageW(&msg, nullptr, 0, 0, PM_NOREMOVE);  // the thread's queue, before anyone posts to it
    // Every process: Wine delivers nothing to an out-of-context hook filtered by process id.
    HWINEVENTHOOK hook = SetWinEventHook(EVENT_MIN, EVENT_MAX, nullptr, &WinEventRecorder::OnEvent, 0, 0,
                                         WINEVENT_OUTOFCONTEXT);
    {
        std::lock_guard<std::mutex> hold(lock_);
        threadId_ = GetCurrentThreadId();
        started_ = hook != nullptr;
        ready_ = true;
    }
    changed_.notify_all();
    while (GetMessageW(&msg, nullptr, 0, 0) > 0) DispatchMessageW(&msg);
    if (hook) UnhookWinEvent(hook);
    t_recorder = nullptr;
    CoUninitialize();
}

void CALLBACK WinEventRecorder::OnEvent(HWINEVENTHOOK, DWORD event, HWND window, LONG object, LONG child, DWORD,
                                        DWORD) {
    WinEventRecorder* self = t_recorder;
    if (!self || object != OBJID_CLIENT || !window) return;
    wchar_t className[64] = {};
    GetClassNameW(window, className, 64);
    if (self->windowClass_ != className) return;
    IAccessible* accessible = nullptr;
    VARIANT id;
    VariantInit(&id);
    if (FAILED(AccessibleObjectFromEvent(window, object, child, &accessible, &id)) || !accessible) return;
    RecordedEvent e;
    e.event = event;
    VARIANT v;
    VariantInit(&v);
    if (SUCCEEDED(accessible->get_accRole(id, &v)) && v.vt == VT_I4) e.role = v.lVal;
    VariantInit(&v);
    if (SUCCEEDED(accessible->get_accState(id, &v)) && v.vt == VT_I4) e.states = v.lVal;
    BSTR text = nullptr;
    if (accessible->get_accName(id, &text) == S_OK) e.name = TakeBstr(text);
    text = nullptr;
    if (accessible->get_accValue(id, &text) == S_OK) e.value = TakeBstr(text);
    accessible->Release();
    {
        std::lock_guard<std::mutex> hold(self->lock_);
        self->events_.push_back(std::move(e));
    }
    self->changed_.notify_all();
}

std::vector<RecordedEvent> WinEventRecorder::Events() {
    std::lock_guard<std::mutex> hold(lock_);
    return events_;
}

bool WinEventRecorder::WaitFor(DWORD event, const std::function<bool(const RecordedEvent&)>& match, DWORD timeoutMs) {
    std::unique_lock<std::mutex> hold(lock_);
    return changed_.wait_for(hold, std::chrono::milliseconds(timeoutMs), [&] {
        for (const RecordedEvent& e : events_)
            if (e.event == event && (!match || match(e))) return true;
        return false;
    });
}

}  // namespace windowtest
