// The pixel size of an image file, from its header alone: a picture's record
// carries it, and decoding a large photograph only to learn its size would
// cost a second and hundreds of megabytes for every record asked for.
#pragma once

#include <cstdint>
#include <string>

namespace simcam {

// False when the file is not an image the Windows Imaging Component reads.
bool ImageSizeOfFile(const std::wstring& path, uint32_t* width, uint32_t* height);

}  // namespace simcam
