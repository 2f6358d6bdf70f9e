// The bytes of one picture's image or thumbnail as the simulated camera holds
// them. Real bytes are shared, not copied, between pictures that carry the
// same data (every capture reuses a sample image) and between the camera and
// a read in progress. Pattern bytes are made only when a block is filled, so
// a 64 MiB picture costs no memory until it is read.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

namespace simcam {

using SharedBytes = std::shared_ptr<const std::vector<uint8_t>>;

class PictureBytes {
public:
    PictureBytes() = default;  // 0 bytes

    static PictureBytes Copy(const void* data, uint32_t size);
    static PictureBytes Shared(SharedBytes bytes);
    // SimPatternByte(i) at every offset i.
    static PictureBytes Pattern(uint32_t size);
    // The pattern behind a 6-byte BMP file-header start: "BM" and the size
    // as a little-endian word, so that a reader learns the length from the
    // block as it does from a real thumbnail.
    static PictureBytes BitmapPattern(uint32_t size);

    uint32_t size() const noexcept { return size_; }

    // Writes bytes [offset, offset + count) into `destination`; the range
    // must lie inside the picture.
    void CopyOut(uint32_t offset, uint32_t count, uint8_t* destination) const noexcept;

private:
    enum class Source { Bytes, Pattern, BitmapPattern };
    Source source_ = Source::Bytes;
    uint32_t size_ = 0;
    SharedBytes bytes_;
};

}  // namespace simcam
