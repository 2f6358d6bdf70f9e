// Thumbnails go out as complete BMP files: the block starts "BM" and bytes
// 2 to 5 hold its total length, so whoever receives a thumbnail learns its
// length from the block itself.
#pragma once

#include <cstdint>
#include <vector>

namespace simcam {

// A 24-bit BMP file from top-down rows of blue-green-red pixels, `stride`
// bytes apart.
std::vector<uint8_t> MakeBmpFile(uint32_t width, uint32_t height, const uint8_t* bgrRows, uint32_t stride);

// The thumbnail of a picture whose image cannot be decoded: a plain grey
// frame with a darker cross, 160 by 120 pixels.
std::vector<uint8_t> PlaceholderBmp();

constexpr uint32_t kThumbnailWidth = 160;
constexpr uint32_t kThumbnailHeight = 120;

}  // namespace simcam
