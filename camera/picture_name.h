// Reading a picture's name from the camera library, which writes it into the
// caller's buffer without being told the buffer's length.
#pragma once

#include <cstddef>

#include "dcp_plugin.h"
#include "digitacam.h"
#include "unique_owner.h"

namespace tessaly {

// Longest name the host sees from a listing, and from a capture.
constexpr std::size_t kListingNameMax = 51;
constexpr std::size_t kCaptureNameMax = 255;

// The storage GetPictureName writes into: 4,096 bytes, far more than any
// name the host is given, that end where pages the process may not touch
// begin (reserved, never committed, PAGE_NOACCESS). A library that writes a
// longer name faults in its own write there instead of running on over what
// lies beyond, a caller's return address among it. One buffer serves any
// number of reads.
class PictureNameBuffer {
public:
    static constexpr std::size_t kBytes = 4096;

    // Reserves 64 KB and commits the buffer; Ready() is false when that failed.
    PictureNameBuffer() noexcept;
    [[nodiscard]] bool Ready() const noexcept { return static_cast<bool>(pages_); }
    char* Data() const noexcept { return static_cast<char*>(pages_.Get()); }

private:
    common::UniqueVirtualMemory pages_;
};
static_assert(kCaptureNameMax < PictureNameBuffer::kBytes && kListingNameMax < PictureNameBuffer::kBytes);

// GetPictureName into `buffer`; the text is then cut at `maxLength`
// characters, so a name written without a terminator cannot make the plug-in
// read past its storage. On success returns a copy on the module's allocator
// and DCP_OK; DCP_ERROR when the library refuses, the buffer could not be
// reserved or the allocator is exhausted (*copy is then null).
[[nodiscard]] DCP_Status ReadPictureName(const PictureNameBuffer& buffer, CameraHandle camera, PictureHandle picture,
                                         std::size_t maxLength, char** copy) noexcept;

// The same with a buffer of its own, for a single read.
[[nodiscard]] DCP_Status ReadPictureName(CameraHandle camera, PictureHandle picture, std::size_t maxLength,
                                         char** copy) noexcept;

}  // namespace tessaly
