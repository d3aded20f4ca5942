// RAII owner for a window's input-method context (ImmGetContext), handed back to the
// window when the scope ends.
#pragma once

#include <windows.h>

#include <imm.h>

namespace platform {

class WindowInputContext {
public:
    explicit WindowInputContext(HWND window) : window_(window), context_(ImmGetContext(window)) {}
    ~WindowInputContext() { if (context_) ImmReleaseContext(window_, context_); }
    WindowInputContext(const WindowInputContext&) = delete;
    WindowInputContext& operator=(const WindowInputContext&) = delete;

    HIMC get() const { return context_; }
    explicit operator bool() const { return context_ != nullptr; }

private:
    HWND window_;
    HIMC context_;
};

}  // namespace platform
