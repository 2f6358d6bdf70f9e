#include <windows.h>

#include <cstddef>
#include <cstdint>

#include "camera_messages.h"
#include "dcp_plugin.h"
#include "frame/module_state.h"
#include "resource_ids.h"

namespace {

#define TESSALY_MESSAGE_CODE(code, id, text) code,
#define TESSALY_MESSAGE_ID(code, id, text) id,
constexpr int32_t kCameraCodes[] = {TESSALY_CAMERA_MESSAGES(TESSALY_MESSAGE_CODE)};
// Indexed by position: code - DCP_CAMERA_CODE_FIRST.
constexpr UINT kCameraCodeMessages[] = {TESSALY_CAMERA_MESSAGES(TESSALY_MESSAGE_ID)};
#undef TESSALY_MESSAGE_CODE
#undef TESSALY_MESSAGE_ID

// The table's rows run one by one from the header's first code to its last.
constexpr bool RowsAreTheHeadersRange() {
    constexpr std::size_t count = sizeof kCameraCodes / sizeof kCameraCodes[0];
    if (count != static_cast<std::size_t>(DCP_CAMERA_CODE_LAST - DCP_CAMERA_CODE_FIRST + 1)) return false;
    for (std::size_t i = 0; i < count; ++i)
        if (kCameraCodes[i] != DCP_CAMERA_CODE_FIRST + static_cast<int32_t>(i)) return false;
    return true;
}
static_assert(RowsAreTheHeadersRange(), "camera_messages.h must list DCP_CAMERA_CODE_FIRST to _LAST in order");

UINT MessageFor(int32_t code) noexcept {
    if (code >= DCP_CAMERA_CODE_FIRST && code <= DCP_CAMERA_CODE_LAST)
        return kCameraCodeMessages[code - DCP_CAMERA_CODE_FIRST];
    return IDS_ERR_INTERNAL;
}

}  // namespace

extern "C" DCP_Status __stdcall DCP_GetError(int32_t code, char* buffer, int32_t bufferSize) noexcept {
    // No room for even the terminator: there is nothing sound to write.
    if (buffer == nullptr || bufferSize < 1) return DCP_OK;
    LoadStringA(tessaly::ModuleInstance(), MessageFor(code), buffer, bufferSize);
    return DCP_OK;
}
