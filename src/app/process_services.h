// The process-wide services both run modes need, started after the single-instance check
// and stopped before shutdown: COM on the main thread and GDI+.
#pragma once

#include <windows.h>

namespace app {

class ProcessServices {
public:
    ProcessServices();
    ~ProcessServices();
    ProcessServices(const ProcessServices&) = delete;
    ProcessServices& operator=(const ProcessServices&) = delete;

private:
    bool comStarted_ = false;
    ULONG_PTR gdiplusToken_ = 0;
};

}  // namespace app
