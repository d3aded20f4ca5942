// RAII owner for a window's input-method context (ImmGetContext), handed back to the
// window when the scope ends.
#pragma once

#include <windows.h>

#include <imm.h>

#include "platform/window_loan.h"

namespace platform {

using WindowInputContext = WindowLoan<HIMC, ImmGetContext, ImmReleaseContext>;

}  // namespace platform
