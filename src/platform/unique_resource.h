// RAII owners for Win32 resources: one move-only template for "a value and the function
// that releases it", one alias per resource kind, and a scope guard for everything else.
// Nothing is released by hand on an error path.
#pragma once

#include <windows.h>
#include <winsvc.h>

#include <utility>

namespace platform {

template <typename T, typename Traits>
class UniqueResource {
public:
    UniqueResource() = default;
    explicit UniqueResource(T value) : value_(value) {}
    ~UniqueResource() { reset(); }
    UniqueResource(UniqueResource&& other) noexcept : value_(other.release()) {}
    UniqueResource& operator=(UniqueResource&& other) noexcept {
        if (this != &other) reset(other.release());
        return *this;
    }
    UniqueResource(const UniqueResource&) = delete;
    UniqueResource& operator=(const UniqueResource&) = delete;

    T get() const { return value_; }
    explicit operator bool() const { return Traits::IsValid(value_); }
    // For out-parameters: releases the current value and exposes the slot.
    T* put() { reset(); return &value_; }
    T release() { return std::exchange(value_, Traits::Invalid()); }
    void reset(T value = Traits::Invalid()) {
        if (Traits::IsValid(value_)) Traits::Close(value_);
        value_ = value;
    }

private:
    T value_ = Traits::Invalid();
};

namespace traits {
template <typename T, T kInvalid, auto kClose>
struct Simple {
    static T Invalid() { return kInvalid; }
    static bool IsValid(T v) { return v != kInvalid; }
    static void Close(T v) { kClose(v); }
};
// Kernel handles use null or INVALID_HANDLE_VALUE for "none" depending on the call.
struct Handle {
    static HANDLE Invalid() { return nullptr; }
    static bool IsValid(HANDLE h) { return h != nullptr && h != INVALID_HANDLE_VALUE; }
    static void Close(HANDLE h) { CloseHandle(h); }
};
struct FindHandle {
    static HANDLE Invalid() { return INVALID_HANDLE_VALUE; }
    static bool IsValid(HANDLE h) { return h != INVALID_HANDLE_VALUE && h != nullptr; }
    static void Close(HANDLE h) { FindClose(h); }
};
}  // namespace traits

using UniqueHandle = UniqueResource<HANDLE, traits::Handle>;
using UniqueFindHandle = UniqueResource<HANDLE, traits::FindHandle>;
using UniqueHKey = UniqueResource<HKEY, traits::Simple<HKEY, nullptr, RegCloseKey>>;
using UniqueModule = UniqueResource<HMODULE, traits::Simple<HMODULE, nullptr, FreeLibrary>>;
using UniqueLocal = UniqueResource<HLOCAL, traits::Simple<HLOCAL, nullptr, LocalFree>>;
// Service control manager and service handles.
using UniqueServiceHandle =
    UniqueResource<SC_HANDLE, traits::Simple<SC_HANDLE, nullptr, CloseServiceHandle>>;
// A loaded resource (FreeResource is a no-op on current Windows, kept for the contract).
using UniqueLoadedResource = UniqueResource<HGLOBAL, traits::Simple<HGLOBAL, nullptr, FreeResource>>;

// Runs a callable when the scope ends, unless dismissed.
template <typename F>
class ScopeExit {
public:
    explicit ScopeExit(F f) : f_(std::move(f)) {}
    ~ScopeExit() { if (active_) f_(); }
    ScopeExit(const ScopeExit&) = delete;
    ScopeExit& operator=(const ScopeExit&) = delete;
    void Dismiss() { active_ = false; }

private:
    F f_;
    bool active_ = true;
};

}  // namespace platform
