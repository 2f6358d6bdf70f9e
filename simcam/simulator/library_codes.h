// The failure codes the simulated library answers with. They come from the
// camera library's own range (DCP_CAMERA_CODE_FIRST to _LAST), so that a
// host turning them into messages sees the texts a real camera would give.
#pragma once

#include <cstdint>

namespace simcam {

constexpr int32_t kResultOk = 0;
// A null or malformed argument, the system refused the simulator a resource
// it needs (a thread), a folder picture's file cannot be read, or the
// simulator refuses to run as it was set up.
constexpr int32_t kGeneralFailure = -1010;
// A picture handle the camera does not hold (never issued, or deleted).
constexpr int32_t kUnknownPicture = -1013;
// A camera handle other than the one OpenCamera gives, or no camera attached.
constexpr int32_t kNoCamera = -1014;
// The task allocator could not supply a block.
constexpr int32_t kNoMemory = -1016;
// A folder picture's image cannot be decoded, so it has no thumbnail.
constexpr int32_t kImageNotProcessed = -1017;
// A data selector other than image or thumbnail.
constexpr int32_t kUnsupported = -1020;

}  // namespace simcam
