// The process-wide services both run modes need, started after the single-instance check
// and stopped before shutdown: COM on the main thread and GDI+.
#pragma once

#include <windows.h>

#include "platform/com_support.h"

namespace app {

class ProcessServices {
public:
    ProcessServices();
    ~ProcessServices();
    ProcessServices(const ProcessServices&) = delete;
    ProcessServices& operator=(const ProcessServices&) = delete;

private:
    platform::ScopedCoInitialize com_;  // started first, stopped last
    ULONG_PTR gdiplusToken_ = 0;
};

}  // namespace app
