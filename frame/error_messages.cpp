#include <windows.h>

#include <cstdint>

#include "dcp_plugin.h"
#include "frame/module_state.h"
#include "resource_ids.h"

namespace {

// Indexed by code + 1020: the camera library's codes -1020 to -1010.
constexpr UINT kCameraCodeMessages[] = {
    IDS_ERR_NOT_SUPPORTED,   // -1020
    IDS_ERR_NO_CARD,         // -1019
    IDS_ERR_COMMS,           // -1018
    IDS_ERR_PROCESSING,      // -1017
    IDS_ERR_MEMORY,          // -1016
    IDS_ERR_CARD_FULL,       // -1015
    IDS_ERR_LOST,            // -1014
    IDS_ERR_CORRUPT,         // -1013
    IDS_ERR_ALREADY_OPEN,    // -1012
    IDS_ERR_DRIVER_VERSION,  // -1011
    IDS_ERR_OS,              // -1010
};
static_assert(sizeof kCameraCodeMessages / sizeof kCameraCodeMessages[0] ==
              DCP_CAMERA_CODE_LAST - DCP_CAMERA_CODE_FIRST + 1);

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
