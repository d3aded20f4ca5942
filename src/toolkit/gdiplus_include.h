// GDI+ with NOMINMAX: its headers call min and max unqualified, so give them the standard ones.
#pragma once

#include <windows.h>

#include <algorithm>

namespace Gdiplus {
using std::max;
using std::min;
}  // namespace Gdiplus

#include <objidl.h>
#include <gdiplus.h>
