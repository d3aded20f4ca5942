// The decoder's seekable-stream interface as the payload sources implement it.
#pragma once

#include <windows.h>

#include <7zTypes.h>

#include "platform/files.h"

namespace payload {

// Win32 answer to a seek with an origin the decoder does not define.
constexpr SRes kInvalidSeekOrigin = 87;  // ERROR_INVALID_PARAMETER
// Win32 answer to a seek before the start of the data.
constexpr SRes kNegativeSeek = 131;  // ERROR_NEGATIVE_SEEK

using platform::kMaxIoPiece;

}  // namespace payload
