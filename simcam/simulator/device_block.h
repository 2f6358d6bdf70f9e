// The device block FindCamera hands over and OpenCamera takes back: it names
// the camera that was found. A block OpenCamera does not recognise (null,
// or not one of these) is refused.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "digitacam.h"

namespace simcam {

struct DeviceBlock {
    char tag[8];  // kDeviceTag
    CameraHandle camera;
    uint32_t reserved[5];
};
static_assert(sizeof(DeviceBlock) == 32);
static_assert(offsetof(DeviceBlock, tag) == 0);
static_assert(offsetof(DeviceBlock, camera) == 8);
static_assert(offsetof(DeviceBlock, reserved) == 12);

constexpr char kDeviceTag[8] = {'S', 'I', 'M', 'C', 'A', 'M', '0', '1'};

inline bool IsDeviceBlock(const void* block, CameraHandle camera) noexcept {
    if (block == nullptr) return false;
    const auto* device = static_cast<const DeviceBlock*>(block);
    return std::memcmp(device->tag, kDeviceTag, sizeof kDeviceTag) == 0 && device->camera == camera;
}

}  // namespace simcam
