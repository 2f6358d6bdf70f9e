#include "camera_blocks.h"

#include <objbase.h>

#include <cstdint>
#include <cstring>

#include "unique_owner.h"

size_t TaskBlockSize(const void* block) {
    common::UniqueCom<IMalloc> allocator;
    if (block == nullptr || FAILED(CoGetMalloc(1, allocator.Receive()))) return kUnknownBlockSize;
    void* const address = const_cast<void*>(block);
    // GetSize answers -1 for memory it does not know; DidAlloc 0 says so
    // outright where an allocator's GetSize would guess.
    if (allocator->DidAlloc(address) == 0) return kUnknownBlockSize;
    return allocator->GetSize(address);
}

size_t ThumbnailLength(const void* block, std::string* why) {
    constexpr size_t kHeader = 6;  // "BM" and the length
    const auto* bytes = static_cast<const unsigned char*>(block);
    const size_t blockSize = TaskBlockSize(block);
    const bool known = blockSize != kUnknownBlockSize;
    if (bytes == nullptr || (known && blockSize < kHeader) || bytes[0] != 'B' || bytes[1] != 'M') {
        *why = "the thumbnail is in a format whose length cannot be told";
        return 0;
    }
    uint32_t length = 0;
    std::memcpy(&length, bytes + 2, sizeof length);
    if (known && length > blockSize) {
        *why = "the thumbnail's header says " + std::to_string(length) + " bytes, but the camera library handed over " +
               std::to_string(blockSize);
        return 0;
    }
    if (length == 0) *why = "the thumbnail's header gives no length";
    return length;
}
