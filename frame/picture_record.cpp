#include "frame/picture_record.h"

#include "frame/task_memory.h"

namespace tessaly {

DCP_FileInfo* NewPictureRecord() noexcept { return AllocateRecord<DCP_FileInfo>(); }

void ReleasePictureTexts(DCP_FileInfo& record) noexcept {
    Release(record.name);
    record.name = nullptr;
    Release(record.extraText);
    record.extraText = nullptr;
}

}  // namespace tessaly

extern "C" DCP_Status __stdcall DCP_FreeFileInfo(DCP_FileInfo* record) noexcept {
    if (record == nullptr) return DCP_BAD_PARAM;
    tessaly::ReleasePictureTexts(*record);
    tessaly::Release(record);
    return DCP_OK;
}
