// The picture record handed to the host: construction and release. Filling
// one from the camera is the camera side's (camera/picture_fill.h).
#pragma once

#include "dcp_plugin.h"

namespace tessaly {

// A record with all 48 bytes zero, or null when the allocator is exhausted.
[[nodiscard]] DCP_FileInfo* NewPictureRecord() noexcept;

// Releases what a record owns (name, extraText) but not the record's own
// storage, nor the thumbnail, which belongs to no record.
void ReleasePictureTexts(DCP_FileInfo& record) noexcept;

}  // namespace tessaly
