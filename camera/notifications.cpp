#include "camera/notifications.h"

#include <windows.h>

#include <atomic>
#include <limits>
#include <new>

#include "dcp_plugin.h"
#include "frame/task_memory.h"

namespace tessaly {

// A slot's state word: the token of the download that holds or last held it
// (high 32 bits), whether that download is still in hand (bit 31), and how
// many of its reports are inside (bits 0 to 30). Free: not open, no report
// inside, whatever the token. Every change is a compare-and-swap or an
// atomic add on the whole word, so the token, the open bit and the count are
// always seen together.
class TransferSlot {
public:
    static constexpr uint64_t kOpen = uint64_t{1} << 31;
    static constexpr uint64_t kInside = kOpen - 1;

    static constexpr uint64_t Opened(uint32_t token) noexcept { return uint64_t{token} << 32 | kOpen; }
    static constexpr uint32_t TokenOf(uint64_t state) noexcept { return static_cast<uint32_t>(state >> 32); }

    // Takes the slot for a download, if it is free.
    bool Claim(uint32_t token, const DCP_FileTransfer* transfer) noexcept {
        uint64_t state = state_.load();
        while ((state & (kOpen | kInside)) == 0) {
            if (state_.compare_exchange_weak(state, Opened(token))) {
                // The token is registered only after this, so no report for
                // it can read the record before it is here.
                transfer_.store(transfer);
                return true;
            }
        }
        return false;
    }
    // A slot no one can see yet: a block still being added.
    void Hold(uint32_t token, const DCP_FileTransfer* transfer) noexcept {
        transfer_.store(transfer);
        state_.store(Opened(token));
    }

    // Counts a report in if the slot is open for its token; the record then
    // stays the download's until Leave.
    const DCP_FileTransfer* Enter(uint32_t token) noexcept {
        uint64_t state = state_.load();
        while (TokenOf(state) == token && (state & kOpen) != 0 && (state & kInside) != kInside) {
            if (state_.compare_exchange_weak(state, state + 1)) return transfer_.load();
        }
        return nullptr;
    }
    void Leave() noexcept { state_.fetch_sub(1); }

    // Closes the slot to new reports and waits for those of `token` inside.
    // The slot may be taken again the moment the last one leaves, under
    // another token, which ends the wait as well.
    void Close(uint32_t token) noexcept {
        state_.fetch_and(~kOpen);
        for (;;) {
            const uint64_t state = state_.load();
            if (TokenOf(state) != token || (state & kInside) == 0) return;
            // Reports stay inside only as long as the host's ProgressFn
            // takes, and only a library that notifies after the read has
            // returned leaves one behind.
            Sleep(1);
        }
    }

private:
    std::atomic<uint64_t> state_{0};
    std::atomic<const DCP_FileTransfer*> transfer_{nullptr};
};

namespace {

static_assert(std::atomic<uint64_t>::is_always_lock_free && std::atomic<const DCP_FileTransfer*>::is_always_lock_free,
              "the notification path takes no lock");

// 0 at load; only NotificationCallback stores 1 and only the capture stores 0.
// It belongs to the module, not to a connection, and outlives connections.
std::atomic<int32_t> captureDone{0};
static_assert(sizeof(captureDone) == 4 && std::atomic<int32_t>::is_always_lock_free,
              "captureDone is one lock-free 32-bit word shared with the library's thread");

// Slots come in blocks: the module's own first one, then any added, each
// put in front of the ones added before and never taken away while the
// module is loaded, so a report walking the chain never meets freed memory.
constexpr int kSlotsPerBlock = 8;

struct SlotBlock {
    std::atomic<SlotBlock*> next{nullptr};
    TransferSlot slots[kSlotsPerBlock];
};

SlotBlock firstBlock;

// Rises with every download and wraps after 2^32 of them.
std::atomic<uint32_t> nextToken{1};

template <typename Visit>
bool AnySlot(Visit visit) noexcept {
    for (SlotBlock* block = &firstBlock; block != nullptr; block = block->next.load())
        for (TransferSlot& slot : block->slots)
            if (visit(slot)) return true;
    return false;
}

// A new block with its first slot held for the download, in the chain; null
// when the allocator has no memory for it.
TransferSlot* AddBlockHolding(uint32_t token, const DCP_FileTransfer* transfer) noexcept {
    void* memory = AllocateZeroed(sizeof(SlotBlock));
    if (memory == nullptr) return nullptr;
    auto* block = new (memory) SlotBlock;
    block->slots[0].Hold(token, transfer);
    SlotBlock* after = firstBlock.next.load();
    do {
        block->next.store(after);
    } while (!firstBlock.next.compare_exchange_weak(after, block));
    return &block->slots[0];
}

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

int32_t ReportProgress(uint32_t eventData, uint32_t token) noexcept {
    TransferProgress progress = {};
    const int32_t queried = GetTransferProgress(eventData, &progress);
    if (queried != 0) return queried;
    int32_t answer = 0;
    // A token no open slot holds is of a download that has ended (or of none):
    // nothing is read and the host is not called.
    AnySlot([&](TransferSlot& slot) {
        const DCP_FileTransfer* transfer = slot.Enter(token);
        if (transfer == nullptr) return false;
        const ProgressFn report = transfer->progressFn;
        if (report != nullptr) answer = report(transfer->progressUser, ProgressPercent(progress), kFullScale);
        slot.Leave();
        return true;
    });
    return answer;
}

}  // namespace

int32_t __cdecl NotificationCallback(int32_t eventKind, uint32_t eventData, void* userData) noexcept {
    switch (eventKind) {
        case CAMERA_EVENT_CAPTURED:
            captureDone.store(1, std::memory_order_release);
            return 0;
        case CAMERA_EVENT_PROGRESS:
            return ReportProgress(eventData, static_cast<uint32_t>(reinterpret_cast<uintptr_t>(userData)));
        default:
            // Kinds the plug-in never registers for: nothing to do, and 0
            // tells the library all is well.
            return 0;
    }
}

TransferTicket BeginTransfer(const DCP_FileTransfer* transfer) noexcept {
    TransferTicket ticket;
    ticket.token = nextToken.fetch_add(1);
    AnySlot([&](TransferSlot& slot) {
        if (!slot.Claim(ticket.token, transfer)) return false;
        ticket.slot = &slot;
        return true;
    });
    if (ticket.slot == nullptr) ticket.slot = AddBlockHolding(ticket.token, transfer);
    return ticket;
}

void EndTransfer(const TransferTicket& ticket) noexcept {
    if (ticket.slot != nullptr) ticket.slot->Close(ticket.token);
}

bool CaptureDone() noexcept { return captureDone.load(std::memory_order_acquire) != 0; }

void ClearCaptureDone() noexcept { captureDone.store(0, std::memory_order_release); }

}  // namespace tessaly
