// The plug-in's one entry point for the camera library's notifications, and
// the module-wide flag a capture waits on.
//
// The library may call NotificationCallback on a thread of its own: progress
// goes straight on to the host's ProgressFn on that thread, and the captured
// notification sets captureDone. Two module-wide values are shared between
// threads, and only these two: captureDone, and the transfer slots (the
// downloads in hand, below).
#pragma once

#include <cstdint>

#include "dcp_plugin.h"
#include "digitacam.h"

namespace tessaly {

// Registered for CAMERA_EVENT_PROGRESS (user value: the download's token,
// below) and for CAMERA_EVENT_CAPTURED (user value unused). cdecl, as the
// library calls it.
int32_t __cdecl NotificationCallback(int32_t eventKind, uint32_t eventData, void* userData) noexcept;

// The downloads DCP_GetFile has in hand. Each download takes a token of its
// own, a 32-bit number not given again for 2^32 downloads, and registers it
// as the user value in place of the host's record; a slot holds the token
// and the record while the download is in hand. Progress reaches the host
// only through the slot that holds the notification's token, open: a report
// that comes after its download has ended (a library that notifies late, or
// keeps a registration it was asked to remove) finds its token in no open
// slot and is dropped, even when the host's next download uses the same
// record; neither the host nor the library can tell the token from a record.
//
// Slots are found without a lock: a slot's state is one 64-bit word (token,
// open, reports inside), changed only by compare-and-swap, so a report
// counts itself in only while the slot is open for its own token, and a slot
// is free only once its download has ended and its last report has left.
// Ending a download waits for its own reports still inside, their call to the
// host's ProgressFn included, and never for another download's: once
// DCP_GetFile has returned, no notification reads its record or calls the
// host for it. (A host whose ProgressFn waits for the host's own thread would
// deadlock with its own late report, as it already would with a timely one.)
//
// There is no limit: eight slots are the module's own, and more are added
// on demand in blocks from the task allocator, kept until the module goes.
// A download for which memory for a slot runs out still runs, but its host
// sees no progress and cannot stop it.
class TransferSlot;

struct TransferTicket {
    uint32_t token = 0;
    TransferSlot* slot = nullptr;  // null: no slot, no progress for this download

    // The registration's user value.
    void* UserValue() const noexcept { return reinterpret_cast<void*>(static_cast<uintptr_t>(token)); }
};

// A token and a slot holding `transfer` for one download.
[[nodiscard]] TransferTicket BeginTransfer(const DCP_FileTransfer* transfer) noexcept;
// Closes the ticket's slot and waits for the download's own reports still
// inside; the slot is free again once they have left. Nothing for no slot.
void EndTransfer(const TransferTicket& ticket) noexcept;

// captureDone: set by a captured notification, read and cleared by the
// capture's wait. A release store and an acquire load on one 32-bit word; no
// read-modify-write is needed since setting and clearing are plain stores.
[[nodiscard]] bool CaptureDone() noexcept;
void ClearCaptureDone() noexcept;

}  // namespace tessaly
