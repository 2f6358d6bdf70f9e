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
#include <new>
#include <type_traits>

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
template <typename T>
class TaskMemBlock {
public:
    TaskMemBlock() noexcept = default;
    explicit TaskMemBlock(T* block) noexcept : block_(block) {}
    ~TaskMemBlock() { Release(block_); }

    TaskMemBlock(const TaskMemBlock&) = delete;
    TaskMemBlock& operator=(const TaskMemBlock&) = delete;
    TaskMemBlock(TaskMemBlock&& other) noexcept : block_(other.Detach()) {}
    TaskMemBlock& operator=(TaskMemBlock&& other) noexcept {
        if (this != &other) Reset(other.Detach());
        return *this;
    }

    T* Get() const noexcept { return block_; }
    T* operator->() const noexcept { return block_; }
    explicit operator bool() const noexcept { return block_ != nullptr; }

    // Address for an out-parameter that delivers a new block; the current
    // one is released first.
    T** Receive() noexcept {
        Reset();
        return &block_;
    }

    // Gives up ownership without releasing.
    [[nodiscard]] T* Detach() noexcept {
        T* block = block_;
        block_ = nullptr;
        return block;
    }

    void Reset(T* block = nullptr) noexcept {
        if (block_ != block) Release(block_);
        block_ = block;
    }

private:
    T* block_ = nullptr;
};

}  // namespace tessaly
