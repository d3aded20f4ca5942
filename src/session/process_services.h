// The process-wide services the run modes need, started after the single-instance check
// and stopped before shutdown: COM on the main thread for both modes, and GDI+ for the
// window only (a silent run draws nothing, so it does not pay for starting GDI+).
#pragma once

#include <windows.h>

#include "platform/com_support.h"

namespace session {

class ProcessServices {
public:
    ProcessServices() = default;
    ProcessServices(const ProcessServices&) = delete;
    ProcessServices& operator=(const ProcessServices&) = delete;

private:
    platform::ScopedCoInitialize com_;
};

// GDI+ from construction to destruction.
class GdiplusSession {
public:
    GdiplusSession();
    ~GdiplusSession();
    GdiplusSession(const GdiplusSession&) = delete;
    GdiplusSession& operator=(const GdiplusSession&) = delete;

private:
    ULONG_PTR token_ = 0;
};

}  // namespace session
