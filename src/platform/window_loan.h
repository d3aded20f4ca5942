// RAII owner for what a window lends for a while (its device context from GetDC, its
// input-method context from ImmGetContext): taken when the owner is made, handed back to
// the same window when it goes.
#pragma once

#include <windows.h>

namespace platform {

template <typename T, auto kTake, auto kGiveBack>
class WindowLoan {
public:
    explicit WindowLoan(HWND window) : window_(window), value_(kTake(window)) {}
    ~WindowLoan() { if (value_) kGiveBack(window_, value_); }
    WindowLoan(const WindowLoan&) = delete;
    WindowLoan& operator=(const WindowLoan&) = delete;

    T get() const { return value_; }
    explicit operator bool() const { return value_ != nullptr; }

private:
    HWND window_;
    T value_;
};

}  // namespace platform
