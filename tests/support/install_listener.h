// A window in the test process that stands where the installer's caller waits: it counts the
// install-finished messages (3014) that the installer sends to the handle on its command line.
#pragma once

#include <windows.h>

#include <atomic>
#include <string>
#include <thread>

namespace testsupport {

class InstallListener {
public:
    InstallListener();   // the window exists when this returns
    ~InstallListener();  // closes it
    InstallListener(const InstallListener&) = delete;
    InstallListener& operator=(const InstallListener&) = delete;

    std::wstring Argument() const;  // "/InstallListenWnd <handle>"
    int received() const { return received_.load(); }
    bool allZero() const { return allZero_.load(); }  // every message had wParam and lParam 0

private:
    static LRESULT CALLBACK Proc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    void Loop();

    std::thread thread_;
    std::atomic<HWND> window_{nullptr};
    std::atomic<int> received_{0};
    std::atomic<bool> allZero_{true};
};

}  // namespace testsupport
