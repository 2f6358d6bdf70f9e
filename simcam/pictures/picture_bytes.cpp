#include "picture_bytes.h"

#include <algorithm>
#include <cstring>

#include "simcam_control.h"

namespace simcam {

namespace {

constexpr uint32_t kPatternPeriod = 251;
constexpr uint32_t kBitmapHeadLength = 6;

// The pattern repeats every kPatternPeriod bytes, so once one period is
// written the rest is copied from the block itself in doubling runs.
void FillPattern(uint32_t offset, uint32_t count, uint8_t* destination) noexcept {
    const uint32_t first = std::min(count, kPatternPeriod);
    for (uint32_t i = 0; i < first; ++i) destination[i] = SimPatternByte(offset + i);
    uint32_t filled = first;
    while (filled < count) {
        const uint32_t run = std::min(filled, count - filled);
        std::memcpy(destination + filled, destination, run);
        filled += run;
    }
}

}  // namespace

PictureBytes PictureBytes::Copy(const void* data, uint32_t size) {
    const auto* begin = static_cast<const uint8_t*>(data);
    return Shared(std::make_shared<const std::vector<uint8_t>>(begin, begin + size));
}

PictureBytes PictureBytes::Shared(SharedBytes bytes) {
    PictureBytes result;
    result.size_ = bytes ? static_cast<uint32_t>(bytes->size()) : 0;
    result.bytes_ = std::move(bytes);
    return result;
}

PictureBytes PictureBytes::Pattern(uint32_t size) {
    PictureBytes result;
    result.source_ = Source::Pattern;
    result.size_ = size;
    return result;
}

PictureBytes PictureBytes::BitmapPattern(uint32_t size) {
    PictureBytes result = Pattern(size);
    result.source_ = Source::BitmapPattern;
    return result;
}

void PictureBytes::CopyOut(uint32_t offset, uint32_t count, uint8_t* destination) const noexcept {
    if (count == 0) return;
    switch (source_) {
        case Source::Bytes:
            std::memcpy(destination, bytes_->data() + offset, count);
            return;
        case Source::Pattern:
            FillPattern(offset, count, destination);
            return;
        case Source::BitmapPattern: {
            const uint8_t head[kBitmapHeadLength] = {'B',
                                                     'M',
                                                     static_cast<uint8_t>(size_),
                                                     static_cast<uint8_t>(size_ >> 8),
                                                     static_cast<uint8_t>(size_ >> 16),
                                                     static_cast<uint8_t>(size_ >> 24)};
            uint32_t i = 0;
            for (; i < count && offset + i < kBitmapHeadLength; ++i) destination[i] = head[offset + i];
            FillPattern(offset + i, count - i, destination + i);
            return;
        }
    }
}

}  // namespace simcam
