// COM and OLE apartments for a scope (a host-function call, a worker thread, the whole run):
// initialised on entry, released on every path, and interface pointers that release
// themselves before that.
#pragma once

#include <objbase.h>
#include <ole2.h>

#include <utility>

namespace platform {

class ScopedCoInitialize {
public:
    // A single-threaded apartment, as CoInitialize makes.
    ScopedCoInitialize() : result_(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED)) {}
    // Only a successful call (S_OK or S_FALSE) is balanced.
    ~ScopedCoInitialize() { if (SUCCEEDED(result_)) CoUninitialize(); }
    ScopedCoInitialize(const ScopedCoInitialize&) = delete;
    ScopedCoInitialize& operator=(const ScopedCoInitialize&) = delete;
    bool started() const { return SUCCEEDED(result_); }
    // A thread already in another apartment (RPC_E_CHANGED_MODE) still has COM.
    bool usable() const { return SUCCEEDED(result_) || result_ == RPC_E_CHANGED_MODE; }

private:
    HRESULT result_;
};

class ScopedOleInitialize {
public:
    ScopedOleInitialize() : result_(OleInitialize(nullptr)) {}
    ~ScopedOleInitialize() { if (SUCCEEDED(result_)) OleUninitialize(); }
    ScopedOleInitialize(const ScopedOleInitialize&) = delete;
    ScopedOleInitialize& operator=(const ScopedOleInitialize&) = delete;

private:
    HRESULT result_;
};

// Owns one reference to a COM interface.
template <typename T>
class ComRef {
public:
    ComRef() = default;
    // Takes over a reference the caller was given (a creating function's result).
    explicit ComRef(T* adopted) : p_(adopted) {}
    ~ComRef() { reset(); }
    ComRef(ComRef&& other) noexcept : p_(std::exchange(other.p_, nullptr)) {}
    ComRef(const ComRef&) = delete;
    ComRef& operator=(const ComRef&) = delete;

    T* get() const { return p_; }
    T* operator->() const { return p_; }
    explicit operator bool() const { return p_ != nullptr; }
    // For out-parameters of CoCreateInstance and QueryInterface.
    void** put() {
        reset();
        return reinterpret_cast<void**>(&p_);
    }
    void reset() {
        if (p_) p_->Release();
        p_ = nullptr;
    }

private:
    T* p_ = nullptr;
};

}  // namespace platform
