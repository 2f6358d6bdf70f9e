// The ordinals of the camera library's operations, as failure injection and
// the log name them. They match the export table in camera/digitacam.def,
// from which the simulator's own export table is generated.
#pragma once

#include <cstdint>

namespace simcam {

enum Ordinal : int32_t {
    kFindCamera = 1,
    kOpenCamera = 2,
    kCloseCamera = 4,
    kReadPictureData = 6,
    kGetPictureName = 10,
    kReleasePicture = 11,
    kRegisterNotification = 12,
    kUnregisterNotification = 13,
    kStartCapture = 14,
    kDeletePicture = 16,
    kGetPictureInfo = 18,
    kListPictures = 30,
    kGetTransferProgress = 31,
    kGetCapturedPictures = 34,
    kStartLibrary = 61,
    kStopLibrary = 62,
};

// Every ordinal is below this bound.
constexpr int32_t kOrdinalLimit = 64;

}  // namespace simcam
