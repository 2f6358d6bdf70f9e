// The module's one allocator: the COM task allocator.
//
// The camera library hands over task-allocator blocks (device block, picture
// data, the listing's handle array that becomes the picture table), so the
// plug-in's own allocation and release are the same allocator and one release
// serves both. Every record the plug-in makes starts zero-filled.
#pragma once

#include <windows.h>
#include <objbase.h>

#include <cstddef>
#include <cstring>
#include <type_traits>

#include "unique_owner.h"

namespace tessaly {

// Zero-filled block of `bytes`, or null when the allocator is exhausted.
void* AllocateZeroed(std::size_t bytes) noexcept;

// Releases any task-allocator block; null is accepted and ignored.
void Release(void* block) noexcept;

// The size the task allocator gives for a block the camera library handed
// over, or kUnknownBlockSize where it cannot tell: null, interior, stack or
// another allocator's memory (DidAlloc answering 0, GetSize (SIZE_T)-1).
constexpr std::size_t kUnknownBlockSize = static_cast<std::size_t>(-1);
std::size_t KnownBlockSize(const void* block) noexcept;

// Whether a block the library handed over holds `bytes`, the figure the
// library gave with it. A block the allocator does not know is taken at the
// library's word: a real library must not fail because its allocator cannot
// tell.
[[nodiscard]] bool BlockHolds(const void* block, std::size_t bytes) noexcept;

// The same for an array of `count` records.
template <typename T>
[[nodiscard]] bool BlockHoldsRecords(const T* block, std::size_t count) noexcept {
    if (count <= static_cast<std::size_t>(-1) / sizeof(T)) return BlockHolds(block, count * sizeof(T));
    return KnownBlockSize(block) == kUnknownBlockSize;
}

// Zero-filled array of `count` plain records, or null (also on overflow).
template <typename T>
T* AllocateRecords(std::size_t count) noexcept {
    static_assert(std::is_trivially_copyable_v<T>, "records are plain data");
    if (count != 0 && count > static_cast<std::size_t>(-1) / sizeof(T)) return nullptr;
    return static_cast<T*>(AllocateZeroed(count * sizeof(T)));
}

template <typename T>
T* AllocateRecord() noexcept {
    return AllocateRecords<T>(1);
}

// Owns one task-allocator block until it is released or handed on.
using common::UniqueTaskMem;

}  // namespace tessaly
