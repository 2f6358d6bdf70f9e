// The per-picture record the simulator reports for the pictures it makes
// itself (samples, captures, folder files); pictures added through
// SimCam_AddPicture carry the caller's record instead.
//
// The record's attribute words are the library's own; the simulator puts
// the picture's kind (1, a still image) at offset 44 and its pixel width and
// height at 48 and 52 (0 for an image that cannot be decoded), so each of
// the three is distinct and a crossed copy shows. The library-private bytes
// stay zero.
#pragma once

#include <windows.h>

#include <cstdint>

#include "digitacam.h"

namespace simcam {

constexpr uint32_t kStillImageKind = 1;

CameraPictureInfo MakePictureInfo(uint32_t size, const SYSTEMTIME& time, uint32_t width, uint32_t height) noexcept;

}  // namespace simcam
