// Blocks the camera library hands over (through the plug-in) are the
// library's word, and the library may lie about what they hold: the tool
// copies or writes out of one no more than the block itself holds.
#pragma once

#include <cstddef>
#include <string>

// The block's size as the task allocator knows it (every block the library
// hands over comes from it), or kUnknownBlockSize when the allocator cannot
// tell: a block of another allocator, or none.
constexpr size_t kUnknownBlockSize = static_cast<size_t>(-1);
size_t TaskBlockSize(const void* block);

// Length of a thumbnail block, when its format tells it (BMP: "BM" and a
// little-endian length) and the block holds that much; 0, with `why` set,
// when the length cannot be told or the header claims more than the block.
// A block the allocator does not know is taken at its header's word.
size_t ThumbnailLength(const void* block, std::string* why);
