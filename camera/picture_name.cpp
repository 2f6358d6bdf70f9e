#include "camera/picture_name.h"

#include <cstring>

#include "frame/name_copy.h"

namespace tessaly {
namespace {

// The library is not told the buffer's length. The buffer is far larger than
// any name the host is given, so an overlong name lands in storage of ours,
// and it is cut to the host's limit before anything reads it.
constexpr std::size_t kNameBufferBytes = 4096;
static_assert(kCaptureNameMax < kNameBufferBytes && kListingNameMax < kNameBufferBytes);

}  // namespace

DCP_Status ReadPictureName(CameraHandle camera, PictureHandle picture, std::size_t maxLength, char** copy) noexcept {
    *copy = nullptr;
    char buffer[kNameBufferBytes];
    std::memset(buffer, 0, sizeof buffer);
    if (GetPictureName(camera, picture, buffer) != 0) return DCP_ERROR;
    buffer[sizeof buffer - 1] = '\0';
    if (maxLength < sizeof buffer) buffer[maxLength] = '\0';
    *copy = CopyName(buffer);
    return *copy == nullptr ? DCP_ERROR : DCP_OK;
}

}  // namespace tessaly
