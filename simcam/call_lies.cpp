#include "call_lies.h"

#include <windows.h>
#include <objbase.h>

#include <atomic>

#include "library_codes.h"
#include "simcam_control.h"
#include "simulator.h"

namespace simcam {

namespace {

std::atomic<PictureHandle*> g_lastListing{nullptr};

}  // namespace

void RememberListing(PictureHandle* handles) { g_lastListing.store(handles); }

int32_t LieAboutListing(const ArmedCall& armed, int32_t* count, PictureHandle** handles) {
    if (armed.action == SIM_ACTION_COUNT_BEYOND_ARRAY) {
        *count = static_cast<int32_t>(static_cast<uint32_t>(*count) + static_cast<uint32_t>(armed.arg));
    } else if (armed.action == SIM_ACTION_ARRAY_AGAIN) {
        PictureHandle* const before = g_lastListing.load();
        if (before != nullptr && before != *handles) {
            CoTaskMemFree(*handles);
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
    // A 0-byte block keeps one byte of storage, as every block the simulator gives.
    void* const grown = CoTaskMemRealloc(*data, wanted == 0 ? 1 : wanted);
    if (grown == nullptr) {
        CoTaskMemFree(*data);
        *data = nullptr;
        *size = 0;
        return kNoMemory;
    }
    auto* const bytes = static_cast<unsigned char*>(grown);
    for (uint32_t offset = *size; offset < wanted; ++offset) bytes[offset] = SimPatternByte(offset);
    *data = grown;
    *size = wanted;
    return kResultOk;
}

}  // namespace simcam
