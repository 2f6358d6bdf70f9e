#include "camera/notifications.h"

#include <windows.h>

#include <atomic>
#include <limits>

#include "dcp_plugin.h"

namespace tessaly {
namespace {

// 0 at load; only NotificationCallback stores 1 and only the capture stores 0.
// It belongs to the module, not to a connection, and outlives connections.
std::atomic<int32_t> captureDone{0};
static_assert(sizeof(captureDone) == 4 && std::atomic<int32_t>::is_always_lock_free,
              "captureDone is one lock-free 32-bit word shared with the library's thread");

// A download in hand: its record, null while the slot is free, and the
// notifications inside it. Every operation on these is sequentially
// consistent: a reader's count rises before it reads the record, and
// EndTransfer empties the record before it reads the count, so either the
// reader sees the slot empty or EndTransfer sees the reader.
struct TransferSlot {
    std::atomic<const DCP_FileTransfer*> transfer{nullptr};
    std::atomic<int32_t> readers{0};
};
static_assert(std::atomic<const DCP_FileTransfer*>::is_always_lock_free && std::atomic<int32_t>::is_always_lock_free,
              "the notification path takes no lock");

TransferSlot transferSlots[kTransferSlots];

// Counts the caller in as a reader of a slot and out again.
class SlotReader {
public:
    explicit SlotReader(TransferSlot& slot) noexcept : slot_(slot) { slot_.readers.fetch_add(1); }
    ~SlotReader() { slot_.readers.fetch_sub(1); }
    SlotReader(const SlotReader&) = delete;
    SlotReader& operator=(const SlotReader&) = delete;

private:
    TransferSlot& slot_;
};

constexpr uint32_t kFullScale = 100;

// done x 100 / total, truncated and not clamped at 100 (a done above total
// reports more than 100).
uint32_t ProgressPercent(const TransferProgress& progress) noexcept {
    // A total of 0 gives no measure of progress: the host is told 0 and still
    // gets its call, so its answer (to go on or to stop) reaches the library.
    if (progress.total == 0) return 0;
    // Formed in 64 bits: done x 100 overflows 32 bits once done passes
    // 42,949,672. A quotient beyond 32 bits (done far above total) saturates.
    const uint64_t percent = static_cast<uint64_t>(progress.done) * kFullScale / progress.total;
    constexpr uint64_t kMax = std::numeric_limits<uint32_t>::max();
    return static_cast<uint32_t>(percent > kMax ? kMax : percent);
}

int32_t ReportProgress(uint32_t eventData, const DCP_FileTransfer* transfer) noexcept {
    TransferProgress progress = {};
    const int32_t queried = GetTransferProgress(eventData, &progress);
    if (queried != 0) return queried;
    // Our own registration always passes the transfer record; a library that
    // delivers the kind without it gets no host call rather than a crash.
    if (transfer == nullptr) return 0;
    // A record of no download in hand is not read at all.
    for (TransferSlot& slot : transferSlots) {
        if (slot.transfer.load() != transfer) continue;
        const SlotReader reader(slot);
        if (slot.transfer.load() != transfer) return 0;  // ended meanwhile
        const ProgressFn report = transfer->progressFn;
        if (report == nullptr) return 0;
        return report(transfer->progressUser, ProgressPercent(progress), kFullScale);
    }
    return 0;
}

}  // namespace

int32_t __cdecl NotificationCallback(int32_t eventKind, uint32_t eventData, void* userData) noexcept {
    switch (eventKind) {
        case CAMERA_EVENT_CAPTURED:
            captureDone.store(1, std::memory_order_release);
            return 0;
        case CAMERA_EVENT_PROGRESS:
            return ReportProgress(eventData, static_cast<const DCP_FileTransfer*>(userData));
        default:
            // Kinds the plug-in never registers for: nothing to do, and 0
            // tells the library all is well.
            return 0;
    }
}

int BeginTransfer(const DCP_FileTransfer* transfer) noexcept {
    for (int i = 0; i < kTransferSlots; ++i) {
        const DCP_FileTransfer* empty = nullptr;
        if (transferSlots[i].transfer.compare_exchange_strong(empty, transfer)) return i;
    }
    return -1;
}

void EndTransfer(int slot) noexcept {
    if (slot < 0 || slot >= kTransferSlots) return;
    TransferSlot& ended = transferSlots[slot];
    ended.transfer.store(nullptr);
    // Readers stay inside only as long as the host's ProgressFn takes, and
    // only a library that notifies after the read has returned leaves one.
    while (ended.readers.load() != 0) Sleep(1);
}

bool CaptureDone() noexcept { return captureDone.load(std::memory_order_acquire) != 0; }

void ClearCaptureDone() noexcept { captureDone.store(0, std::memory_order_release); }

}  // namespace tessaly
