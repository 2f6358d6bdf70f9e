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

std::size_t KnownBlockSize(const void* block) noexcept {
    if (block == nullptr) return kUnknownBlockSize;
    IMalloc* taskAllocator = nullptr;
    if (FAILED(CoGetMalloc(MEMCTX_TASK, &taskAllocator)) || taskAllocator == nullptr) return kUnknownBlockSize;
    const common::UniqueCom<IMalloc> allocator(taskAllocator);
    void* const asked = const_cast<void*>(block);
    // GetSize alone would be asked about memory the allocator never gave out.
    if (allocator->DidAlloc(asked) == 0) return kUnknownBlockSize;
    const SIZE_T size = allocator->GetSize(asked);
    return size == static_cast<SIZE_T>(-1) ? kUnknownBlockSize : static_cast<std::size_t>(size);
}

bool BlockHolds(const void* block, std::size_t bytes) noexcept {
    const std::size_t known = KnownBlockSize(block);
    return known == kUnknownBlockSize || bytes <= known;
}

}  // namespace tessaly
