// Reading a picture's name from the camera library, which writes it into the
// caller's buffer without being told the buffer's length.
#pragma once

#include <cstddef>

#include "dcp_plugin.h"
#include "digitacam.h"

namespace tessaly {

// Longest name the host sees from a listing, and from a capture.
constexpr std::size_t kListingNameMax = 51;
constexpr std::size_t kCaptureNameMax = 255;

// GetPictureName into a buffer with room to spare beyond `maxLength` + 1
// bytes; the text is then cut at `maxLength` characters, so a library that
// writes a longer name, or none with a terminator, cannot make the plug-in
// read past its storage. On success returns a copy on the module's allocator
// and DCP_OK; DCP_ERROR when the library refuses or the allocator is
// exhausted (*copy is then null).
[[nodiscard]] DCP_Status ReadPictureName(CameraHandle camera, PictureHandle picture, std::size_t maxLength,
                                         char** copy) noexcept;

}  // namespace tessaly
