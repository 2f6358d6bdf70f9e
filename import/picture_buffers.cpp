#include "picture_buffers.h"

#include <windows.h>

#include <algorithm>

namespace {
// Blocks grow in steps of this much.
constexpr size_t kStep = size_t{1} << 20;
// Below a step, the system's own granularity of a reservation.
constexpr size_t kSmallStep = size_t{64} << 10;
// Up to this size every new block is as large as the largest so far, so
// that any picture of a card of photographs finds a kept block that fits
// (pictures' sizes vary by a factor of four on one card); a larger picture
// (a film) gets a block of its own size and takes no others with it.
constexpr size_t kOneSizeUpTo = size_t{32} << 20;

size_t RoundedUp(size_t size) {
    const size_t step = size < kStep ? kSmallStep : kStep;
    return size > static_cast<size_t>(-1) - step ? 0 : (size + step - 1) / step * step;
}
}  // namespace

bool PictureBuffers::Take(size_t size, PictureBuffer* buffer) {
    buffer->size_ = size;
    if (size == 0) return true;
    auto best = kept_.end();
    for (auto block = kept_.begin(); block != kept_.end(); ++block)
        if (block->capacity_ >= size && (best == kept_.end() || block->capacity_ < best->capacity_)) best = block;
    if (best != kept_.end()) {
        bytesKept_ -= best->capacity_;
        buffer->block_ = std::move(best->block_);
        buffer->capacity_ = best->capacity_;
        kept_.erase(best);
        bytesOut_ += buffer->capacity_;
        return true;
    }
    // Every block kept is too small: the smallest goes, and the new one
    // takes its place when it comes back.
    const auto smallest =
        std::min_element(kept_.begin(), kept_.end(),
                         [](const PictureBuffer& a, const PictureBuffer& b) { return a.capacity_ < b.capacity_; });
    if (smallest != kept_.end()) {
        bytesKept_ -= smallest->capacity_;
        kept_.erase(smallest);
    }
    size_t capacity = RoundedUp(size);
    if (capacity != 0 && capacity <= kOneSizeUpTo) capacity = largest_ = std::max(capacity, largest_);
    if (capacity != 0) buffer->block_.Reset(VirtualAlloc(nullptr, capacity, MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE));
    if (!buffer->block_) {
        buffer->size_ = 0;
        return false;
    }
    buffer->capacity_ = capacity;
    bytesOut_ += capacity;
    return true;
}

void PictureBuffers::Give(PictureBuffer* buffer) {
    const size_t capacity = buffer->capacity_;
    buffer->size_ = 0;
    buffer->capacity_ = 0;
    PictureBuffer kept;
    kept.block_ = std::move(buffer->block_);
    if (!kept.block_) return;
    kept.capacity_ = capacity;
    bytesOut_ -= capacity;
    if (kept_.size() >= mostBlocks_ || bytesOut_ + bytesKept_ + capacity > mostBytes_ + largest_) return;
    bytesKept_ += capacity;
    kept_.push_back(std::move(kept));
}
