// The allocator behind every buffer of the extraction: plain heap memory, counted, so that
// the peak is known and a limit can be set.
#include "payload/payload_memory.h"

#include <atomic>
#include <cstdlib>

namespace payload {

namespace {

// Each block starts with its own size, so that a release knows what it gives back; the
// header keeps the caller's memory aligned as malloc aligns it.
constexpr size_t kHeader = alignof(std::max_align_t) > sizeof(size_t) ? alignof(std::max_align_t) : sizeof(size_t);

std::atomic<size_t> inUse{0};
std::atomic<size_t> peak{0};
std::atomic<size_t> limit{0};

void* Allocate(ISzAllocPtr, size_t size) {
    if (size == 0 || size > SIZE_MAX - kHeader) return nullptr;
    size_t now = inUse.fetch_add(size) + size;
    size_t most = limit.load();
    if (most && now > most) {
        inUse.fetch_sub(size);
        return nullptr;
    }
    void* block = malloc(size + kHeader);
    if (!block) {
        inUse.fetch_sub(size);
        return nullptr;
    }
    size_t seen = peak.load();
    while (now > seen && !peak.compare_exchange_weak(seen, now)) {
    }
    *static_cast<size_t*>(block) = size;
    return static_cast<char*>(block) + kHeader;
}

void Release(ISzAllocPtr, void* address) {
    if (!address) return;
    void* block = static_cast<char*>(address) - kHeader;
    inUse.fetch_sub(*static_cast<size_t*>(block));
    free(block);
}

}  // namespace

const ISzAlloc kPayloadAlloc = {Allocate, Release};

size_t PayloadMemoryInUse() { return inUse.load(); }
size_t PayloadMemoryPeak() { return peak.load(); }
void ResetPayloadMemoryPeak() { peak.store(inUse.load()); }
void LimitPayloadMemory(size_t bytes) { limit.store(bytes); }
size_t PayloadMemoryLimit() { return limit.load(); }

}  // namespace payload
