#include "camera/picture_fill.h"

#include "frame/task_memory.h"

namespace tessaly {

DCP_Status FillFromCamera(CameraHandle camera, PictureHandle picture, DCP_FileInfo& record) noexcept {
    UniqueTaskMem<CameraPictureInfo> scratch(AllocateRecord<CameraPictureInfo>());
    if (!scratch) return DCP_ERROR;
    if (GetPictureInfo(camera, picture, scratch.Get()) != 0) return DCP_ERROR;

    const CameraPictureInfo& info = *scratch.Get();
    record.size = info.size;
    // The camera's three words cross over: the first of them is the host's last.
    record.attr1 = info.attrWord1;
    record.attr2 = info.attrWord2;
    record.attr3 = info.attrWord0;
    record.mark = DCP_MARK_SINGLE;
    record.kind = DCP_FILEINFO_KIND;
    // The camera's clock is taken as it reads, with no shift between local
    // time and UTC; a reading that is no date leaves the time at 0.
    FILETIME time = {};
    if (SystemTimeToFileTime(&info.time, &time)) record.time = time;
    return DCP_OK;
}

}  // namespace tessaly
