// Start and stop of COM and GDI+ for the whole run.
#include "app/process_services.h"

#include <gdiplus.h>

namespace app {

ProcessServices::ProcessServices() {
    Gdiplus::GdiplusStartupInput input;  // version 1, no callbacks
    if (Gdiplus::GdiplusStartup(&gdiplusToken_, &input, nullptr) != Gdiplus::Ok) gdiplusToken_ = 0;
}

ProcessServices::~ProcessServices() {
    if (gdiplusToken_) Gdiplus::GdiplusShutdown(gdiplusToken_);
}

}  // namespace app
