#include "picture_info.h"

namespace simcam {

CameraPictureInfo MakePictureInfo(uint32_t size, const SYSTEMTIME& time, uint32_t width, uint32_t height) noexcept {
    CameraPictureInfo info{};
    info.size = size;
    info.time = time;
    info.attrWord0 = kStillImageKind;
    info.attrWord1 = width;
    info.attrWord2 = height;
    return info;
}

}  // namespace simcam
