// RAII owners for GDI: memory device contexts and bitmaps of our own making, a window's or
// the screen's borrowed device context, and an object selected into a context for a scope.
// Each gives back exactly what it took, on every path.
#pragma once

#include <windows.h>

#include <utility>

#include "platform/unique_resource.h"
#include "platform/window_loan.h"

namespace platform {

// A context of our own making (CreateCompatibleDC), deleted.
using UniqueDC = UniqueResource<HDC, traits::Simple<HDC, nullptr, DeleteDC>>;
// A bitmap of our own making (CreateDIBSection, CreateCompatibleBitmap), deleted.
using UniqueBitmap = UniqueResource<HBITMAP, traits::Simple<HBITMAP, nullptr, DeleteObject>>;

// A window's (or, with no window, the screen's) context from GetDC, handed back to it.
using WindowDC = WindowLoan<HDC, GetDC, ReleaseDC>;

// An object selected into a context; the context's previous object goes back in when the
// selection ends, before the context or the object can be deleted.
class SelectedObject {
public:
    SelectedObject() = default;
    SelectedObject(HDC dc, HGDIOBJ object) : dc_(dc), previous_(dc && object ? SelectObject(dc, object) : nullptr) {
        if (!previous_) dc_ = nullptr;
    }
    ~SelectedObject() { reset(); }
    SelectedObject(SelectedObject&& other) noexcept
        : dc_(std::exchange(other.dc_, nullptr)), previous_(std::exchange(other.previous_, nullptr)) {}
    SelectedObject& operator=(SelectedObject&& other) noexcept {
        if (this != &other) {
            reset();
            dc_ = std::exchange(other.dc_, nullptr);
            previous_ = std::exchange(other.previous_, nullptr);
        }
        return *this;
    }
    SelectedObject(const SelectedObject&) = delete;
    SelectedObject& operator=(const SelectedObject&) = delete;

    explicit operator bool() const { return dc_ != nullptr; }
    void reset() {
        if (dc_) SelectObject(dc_, previous_);
        dc_ = nullptr;
        previous_ = nullptr;
    }

private:
    HDC dc_ = nullptr;
    HGDIOBJ previous_ = nullptr;
};

}  // namespace platform
