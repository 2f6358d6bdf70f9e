// Filling a picture record from the camera's picture information.
#pragma once

#include "dcp_plugin.h"
#include "digitacam.h"

namespace tessaly {

// GetPictureInfo for the picture, then size, time and the three attribute
// words into the record (kind 5, mark -1). DCP_ERROR, with nothing written,
// when the library refuses. Never touches name, extraText or thumbnail.
[[nodiscard]] DCP_Status FillFromCamera(CameraHandle camera, PictureHandle picture, DCP_FileInfo& record) noexcept;

}  // namespace tessaly
