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
