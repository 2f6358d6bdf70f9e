#include "frame/task_memory.h"

namespace tessaly {

void* AllocateZeroed(std::size_t bytes) noexcept {
    // A zero-byte request still yields a distinct block, so callers can tell
    // "nothing to hold" from "out of memory" by the pointer alone.
    void* block = CoTaskMemAlloc(bytes == 0 ? 1 : bytes);
    if (block != nullptr) std::memset(block, 0, bytes == 0 ? 1 : bytes);
    return block;
}

void Release(void* block) noexcept {
    if (block != nullptr) CoTaskMemFree(block);
}

}  // namespace tessaly
