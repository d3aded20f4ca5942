// The allocator behind every buffer of the extraction: plain heap memory, counted, so that
// the peak is known and a limit can be set.
#pragma once

#include <cstddef>

#include <7zTypes.h>

namespace payload {

// Heap allocation and release for the decoder and the extraction's own buffers; a request
// for 0 bytes, or one that would pass the limit, yields no memory.
extern const ISzAlloc kPayloadAlloc;

// Bytes held through kPayloadAlloc now, and the most held at once since the last reset.
size_t PayloadMemoryInUse();
size_t PayloadMemoryPeak();
void ResetPayloadMemoryPeak();

// Sets the most kPayloadAlloc may hold at once (0: no limit, the default). The
// multithreaded decoder sizes its blocks from it too.
void LimitPayloadMemory(size_t bytes);
size_t PayloadMemoryLimit();

}  // namespace payload
