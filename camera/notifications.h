// The plug-in's one entry point for the camera library's notifications, and
// the module-wide flag a capture waits on.
//
// The library may call NotificationCallback on a thread of its own: progress
// goes straight on to the host's ProgressFn on that thread, and the captured
// notification sets captureDone, the only module-wide value two threads share.
#pragma once

#include <cstdint>

#include "digitacam.h"

namespace tessaly {

// Registered for CAMERA_EVENT_PROGRESS (user value: the host's
// DCP_FileTransfer, read afresh at each notification) and for
// CAMERA_EVENT_CAPTURED (user value unused). cdecl, as the library calls it.
int32_t __cdecl NotificationCallback(int32_t eventKind, uint32_t eventData, void* userData) noexcept;

// captureDone: set by a captured notification, read and cleared by the
// capture's wait. A release store and an acquire load on one 32-bit word; no
// read-modify-write is needed since setting and clearing are plain stores.
[[nodiscard]] bool CaptureDone() noexcept;
void ClearCaptureDone() noexcept;

}  // namespace tessaly
