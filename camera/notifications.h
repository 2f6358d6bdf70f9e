// The plug-in's one entry point for the camera library's notifications, and
// the module-wide flag a capture waits on.
//
// The library may call NotificationCallback on a thread of its own: progress
// goes straight on to the host's ProgressFn on that thread, and the captured
// notification sets captureDone. That flag and the transfer in hand are the
// only module-wide values two threads share.
#pragma once

#include <cstdint>

#include "dcp_plugin.h"
#include "digitacam.h"

namespace tessaly {

// Registered for CAMERA_EVENT_PROGRESS (user value: the host's
// DCP_FileTransfer, read afresh at each notification) and for
// CAMERA_EVENT_CAPTURED (user value unused). cdecl, as the library calls it.
int32_t __cdecl NotificationCallback(int32_t eventKind, uint32_t eventData, void* userData) noexcept;

// The transfer DCP_GetFile has in hand, from before its registration until
// it returns. Progress reaches the host only for that transfer's record: a
// library that kept a registration the plug-in asked it to remove (or that
// notifies late) would otherwise send the callback through the record of a
// transfer that has ended, storage the host has long since reused. Transfers
// come one at a time from the host's thread; EndTransfer clears only its own.
// A notification already past the check when its transfer ends is beyond
// what can be guarded without a lock.
void BeginTransfer(const DCP_FileTransfer* transfer) noexcept;
void EndTransfer(const DCP_FileTransfer* transfer) noexcept;

// captureDone: set by a captured notification, read and cleared by the
// capture's wait. A release store and an acquire load on one 32-bit word; no
// read-modify-write is needed since setting and clearing are plain stores.
[[nodiscard]] bool CaptureDone() noexcept;
void ClearCaptureDone() noexcept;

}  // namespace tessaly
