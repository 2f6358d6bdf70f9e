// The sample camera's images: real JPEG files and their BMP thumbnails,
// each drawn and encoded with GDI+ the first time it is asked for (once per
// process), then shared by every sample picture and capture that shows it.
#pragma once

#include <cstddef>
#include <cstdint>

#include "picture_bytes.h"

namespace simcam {

struct SampleImage {
    PictureBytes jpeg;
    PictureBytes thumbnail;
    uint32_t width;
    uint32_t height;
};

constexpr std::size_t kSampleImageCount = 4;
constexpr uint32_t kSampleWidth = 640;
constexpr uint32_t kSampleHeight = 480;

// Image `index` (below kSampleImageCount) of as many different scenes. Should
// GDI+ be missing, it is a pattern of a JPEG's typical size with the
// placeholder thumbnail, so the camera still behaves, only without decodable
// pictures. Safe from any thread.
const SampleImage& SampleImageAt(std::size_t index);

}  // namespace simcam
