#include "call_lies.h"

#include <windows.h>
#include <objbase.h>

#include <algorithm>
#include <atomic>
#include <cstring>

#include "library_codes.h"
#include "simcam_control.h"
#include "simulator.h"
#include "task_block.h"

namespace simcam {

namespace {

std::atomic<PictureHandle*> g_lastListing{nullptr};

// More than any picture the simulator holds, or any lie a test tells about one.
constexpr uint32_t kLargestLieBlock = 64u << 20;

// The entries the array's block holds, or the count reported when there is
// no block to measure. The reported count is not the array's length when
// the count-override quirk is on: the array then holds the larger of the
// camera's pictures and the count, so a count above the reported one may
// still lie within it.
uint32_t EntriesHeld(int32_t count, const PictureHandle* handles) {
    IMalloc* allocator = nullptr;
    if (handles == nullptr || FAILED(CoGetMalloc(MEMCTX_TASK, &allocator)) || allocator == nullptr)
        return count > 0 ? static_cast<uint32_t>(count) : 0;
    const common::UniqueCom<IMalloc> owned(allocator);
    const SIZE_T bytes = owned->GetSize(const_cast<PictureHandle*>(handles));
    if (bytes == static_cast<SIZE_T>(-1)) return count > 0 ? static_cast<uint32_t>(count) : 0;
    return static_cast<uint32_t>(bytes / sizeof(PictureHandle));
}

}  // namespace

void RememberListing(PictureHandle* handles) { g_lastListing.store(handles); }

int32_t LieAboutListing(const ArmedCall& armed, int32_t* count, PictureHandle** handles) {
    if (armed.action == SIM_ACTION_COUNT_BEYOND_ARRAY) {
        *count = static_cast<int32_t>(EntriesHeld(*count, *handles) + static_cast<uint32_t>(armed.arg));
    } else if (armed.action == SIM_ACTION_ARRAY_AGAIN) {
        PictureHandle* const before = g_lastListing.load();
        if (before != nullptr && before != *handles) {
            const TaskBlock fresh(reinterpret_cast<unsigned char*>(*handles));
            *handles = before;
        }
        *count = armed.arg;
    }
    return kResultOk;
}

int32_t LieAboutRead(Simulator& simulator, const ArmedCall& armed, CameraHandle camera, PictureHandle picture,
                     void** data, uint32_t* size) {
    if (armed.action == SIM_ACTION_SIZE_BEYOND_BLOCK) {
        *size += static_cast<uint32_t>(armed.arg);
        return kResultOk;
    }
    if (armed.action != SIM_ACTION_BLOCK_LARGER && armed.action != SIM_ACTION_BLOCK_SMALLER) return kResultOk;
    CameraPictureInfo info{};
    const uint32_t base = simulator.GetPictureInfo(camera, picture, &info) == kResultOk ? info.size : *size;
    const auto by = static_cast<uint32_t>(armed.arg);
    const uint32_t wanted = armed.action == SIM_ACTION_BLOCK_LARGER ? base + by : (base > by ? base - by : 0);
    // A new block rather than a reallocation, so that a size no allocator
    // can give leaves the real one whole, released like any other.
    const TaskBlock real(static_cast<unsigned char*>(*data));
    *data = nullptr;
    // A picture whose information size is a wild word would have the lie ask
    // the heap for gigabytes, which Wine's heap reports as a warning of its
    // own; the answer is the allocator's refusal, without asking it.
    TaskBlock lie = wanted <= kLargestLieBlock ? AllocateTaskBlock(wanted) : TaskBlock();
    if (!lie) {
        *size = 0;
        return kNoMemory;
    }
    const uint32_t kept = std::min(*size, wanted);
    if (kept > 0) std::memcpy(lie.Get(), real.Get(), kept);
    for (uint32_t offset = kept; offset < wanted; ++offset) lie.Get()[offset] = SimPatternByte(offset);
    *data = lie.Detach();
    *size = wanted;
    return kResultOk;
}

}  // namespace simcam
