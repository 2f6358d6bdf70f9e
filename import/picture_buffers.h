// Memory for pictures' bytes between the download and the file, kept from
// one picture for the next: a pull of a thousand pictures maps a handful of
// blocks, not a thousand. Under Wine every large block is a mapping of its
// own, and each new one costs a page fault per page on first touch, then a
// flush of every thread's address translations when it is unmapped; a block
// used again costs neither. Its bytes are not cleared for the next picture:
// the plug-in writes every byte of the size it is given. Used on the run's
// thread only.
#pragma once

#include <cstddef>
#include <vector>

#include "unique_owner.h"

// One picture's bytes: `Size()` of them at `Data()`, in a block that may be
// larger (kept from a bigger picture).
class PictureBuffer {
public:
    PictureBuffer() = default;
    PictureBuffer(PictureBuffer&&) = default;
    PictureBuffer& operator=(PictureBuffer&&) = default;

    char* Data() { return static_cast<char*>(block_.Get()); }
    const char* Data() const { return static_cast<const char*>(block_.Get()); }
    size_t Size() const { return size_; }
    size_t Capacity() const { return capacity_; }

private:
    friend class PictureBuffers;
    common::UniqueVirtualMemory block_;
    size_t size_ = 0;
    size_t capacity_ = 0;
};

class PictureBuffers {
public:
    // A block given back is kept while at most `mostBlocks` are kept and the
    // blocks handed out and kept hold at most `mostBytes` and one block more
    // in all (the caller's limit is on those it holds before it takes the
    // next); the caller bounds those it holds.
    PictureBuffers(size_t mostBlocks, size_t mostBytes) : mostBlocks_(mostBlocks), mostBytes_(mostBytes) {}

    // A buffer of `size` bytes into `buffer` (which must hold none): a kept
    // block that is large enough (the smallest such), else a new one. False
    // when the system has not that much memory to give.
    bool Take(size_t size, PictureBuffer* buffer);
    // `buffer`'s block back, for a later Take; `buffer` holds none after.
    // Every block taken comes back here, or the count of those out is off.
    void Give(PictureBuffer* buffer);

private:
    size_t mostBlocks_, mostBytes_;
    std::vector<PictureBuffer> kept_;
    size_t bytesOut_ = 0, bytesKept_ = 0;
    size_t largest_ = 0;  // the largest new block so far, up to one size for all
};
