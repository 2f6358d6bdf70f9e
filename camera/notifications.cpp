#include "camera/notifications.h"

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

// The one transfer whose record progress notifications may read; null
// between transfers. Written on the host's thread, read on the library's.
std::atomic<const DCP_FileTransfer*> activeTransfer{nullptr};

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
    // A record of no transfer in hand is not read at all.
    if (transfer != activeTransfer.load(std::memory_order_acquire)) return 0;
    const ProgressFn report = transfer->progressFn;
    if (report == nullptr) return 0;
    return report(transfer->progressUser, ProgressPercent(progress), kFullScale);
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

void BeginTransfer(const DCP_FileTransfer* transfer) noexcept {
    activeTransfer.store(transfer, std::memory_order_release);
}

void EndTransfer(const DCP_FileTransfer* transfer) noexcept {
    activeTransfer.compare_exchange_strong(transfer, nullptr, std::memory_order_acq_rel);
}

bool CaptureDone() noexcept { return captureDone.load(std::memory_order_acquire) != 0; }

void ClearCaptureDone() noexcept { captureDone.store(0, std::memory_order_release); }

}  // namespace tessaly
