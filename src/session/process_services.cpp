// Start and stop of GDI+ for the window (COM's owner is platform's ScopedCoInitialize).
#include "session/process_services.h"

#include <gdiplus.h>

namespace session {

GdiplusSession::GdiplusSession() {
    Gdiplus::GdiplusStartupInput input;  // version 1, no callbacks
    if (Gdiplus::GdiplusStartup(&token_, &input, nullptr) != Gdiplus::Ok) token_ = 0;
}

GdiplusSession::~GdiplusSession() {
    if (token_) Gdiplus::GdiplusShutdown(token_);
}

}  // namespace session
