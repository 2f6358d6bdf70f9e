// The capture's wait for the camera's captured notification.
//
// The flag is polled every 10 ms. The wait is bounded so that a camera that
// never reports its picture cannot hang the host's thread for good; the bound
// leaves a real camera ample time to take and store a picture.
#pragma once

#include <windows.h>

namespace tessaly {

constexpr DWORD kCapturePollMs = 10;
constexpr DWORD kCaptureWaitLimitMs = 60000;

// True as soon as captureDone is seen set: at once, without sleeping, when it
// is set already. False once `limitMs` have passed without it. The flag is
// left as it is either way.
[[nodiscard]] bool WaitForCapture(DWORD limitMs) noexcept;

}  // namespace tessaly
