// A block from the COM task allocator, owned until it is handed over: every
// block the simulated library gives a caller comes from CoTaskMemAlloc, and
// one that is not handed over (a cancelled read) goes back on every path.
#pragma once

#include <windows.h>
#include <objbase.h>

#include <cstddef>
#include <memory>

namespace simcam {

struct TaskMemFree {
    void operator()(void* block) const noexcept { CoTaskMemFree(block); }
};

using TaskBlock = std::unique_ptr<unsigned char, TaskMemFree>;

// Never a null block for a valid request: a 0-byte block is given one byte of
// storage, so "an empty block" and "no block" stay distinct. Null only when
// the allocator is exhausted.
inline TaskBlock AllocateTaskBlock(std::size_t bytes) noexcept {
    return TaskBlock(static_cast<unsigned char*>(CoTaskMemAlloc(bytes == 0 ? 1 : bytes)));
}

}  // namespace simcam
