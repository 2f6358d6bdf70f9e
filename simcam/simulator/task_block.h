// A block from the COM task allocator, owned until it is handed over: every
// block the simulated library gives a caller comes from CoTaskMemAlloc, and
// one that is not handed over (a cancelled read) goes back on every path.
#pragma once

#include <windows.h>
#include <objbase.h>

#include <cstddef>

#include "unique_owner.h"

namespace simcam {

using TaskBlock = common::UniqueTaskMem<unsigned char>;

// Never a null block for a valid request: a 0-byte block is given one byte of
// storage, so "an empty block" and "no block" stay distinct. Null only when
// the allocator is exhausted.
inline TaskBlock AllocateTaskBlock(std::size_t bytes) noexcept {
    return TaskBlock(static_cast<unsigned char*>(CoTaskMemAlloc(bytes == 0 ? 1 : bytes)));
}

}  // namespace simcam
