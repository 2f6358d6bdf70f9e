// The plug-in's one entry point for the camera library's notifications, and
// the module-wide flag a capture waits on.
//
// The library may call NotificationCallback on a thread of its own: progress
// goes straight on to the host's ProgressFn on that thread, and the captured
// notification sets captureDone. Two module-wide values are shared between
// threads, and only these two: captureDone, and the active-transfer slots
// (the downloads in hand, below).
#pragma once

#include <cstdint>

#include "dcp_plugin.h"
#include "digitacam.h"

namespace tessaly {

// Registered for CAMERA_EVENT_PROGRESS (user value: the host's
// DCP_FileTransfer, read afresh at each notification) and for
// CAMERA_EVENT_CAPTURED (user value unused). cdecl, as the library calls it.
int32_t __cdecl NotificationCallback(int32_t eventKind, uint32_t eventData, void* userData) noexcept;

// The downloads DCP_GetFile has in hand, each in a slot of its own from
// before its registration until it returns. Progress reaches the host only
// through the record of a download in a slot: a library that kept a
// registration the plug-in asked it to remove (or that notifies late) would
// otherwise send the callback through the record of a download that has
// ended, storage the host has long since reused. Downloads on different
// connections may run at once; each keeps its own slot, so one ending never
// silences another. There are kTransferSlots slots: a download beyond them
// still runs, but its host sees no progress and cannot stop it.
//
// The notification path takes no lock: a reader announces itself in the
// slot's reader count, then checks the slot. EndTransfer empties the slot and
// then waits until no reader that got past the check is still inside,
// including its call to the host's ProgressFn; so once DCP_GetFile has
// returned, no notification reads its record or calls the host for it. A host
// whose ProgressFn waits for the host's own thread would deadlock with a
// late notification, as it already would with a timely one.
constexpr int kTransferSlots = 8;

// The slot taken for `transfer`, or -1 when every slot is taken.
[[nodiscard]] int BeginTransfer(const DCP_FileTransfer* transfer) noexcept;
// Empties the slot BeginTransfer gave (nothing for -1) and waits for its readers.
void EndTransfer(int slot) noexcept;

// captureDone: set by a captured notification, read and cleared by the
// capture's wait. A release store and an acquire load on one 32-bit word; no
// read-modify-write is needed since setting and clearing are plain stores.
[[nodiscard]] bool CaptureDone() noexcept;
void ClearCaptureDone() noexcept;

}  // namespace tessaly
