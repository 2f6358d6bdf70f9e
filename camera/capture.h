// The capture behind DCP_TakePicture, with the bound on its wait as a
// parameter: the export passes kCaptureWaitLimitMs, tests a shorter one.
#pragma once

#include <windows.h>

#include "camera/camera_connection.h"
#include "dcp_plugin.h"

namespace tessaly {

[[nodiscard]] DCP_Status TakePicture(CameraConnection* connection, DCP_CaptureResult* result,
                                     DWORD waitLimitMs) noexcept;

}  // namespace tessaly
