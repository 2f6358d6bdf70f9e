// DCP_GetFileInfo: one picture's record, filled from the camera, with its
// thumbnail on request.
#include "camera/camera_connection.h"
#include "camera/picture_fill.h"
#include "frame/picture_record.h"

extern "C" DCP_Status __stdcall DCP_GetFileInfo(DCP_Connection handle, int32_t index, int32_t flags,
                                                DCP_FileInfo** record) noexcept {
    const tessaly::CameraConnection* const connection = tessaly::CameraConnection::FromHandle(handle);
    PictureHandle picture = 0;
    if (connection == nullptr || record == nullptr || !connection->PictureAt(index, &picture)) return DCP_BAD_PARAM;

    // Without a record to hand out nothing reaches the host, and the camera
    // is not asked.
    DCP_FileInfo* info = tessaly::NewPictureRecord();
    if (info == nullptr) return DCP_ERROR;
    // From here on the record is the host's, whatever the outcome.
    *record = info;

    const CameraHandle camera = connection->Camera();
    if (tessaly::FillFromCamera(camera, picture, *info) != DCP_OK) return DCP_ERROR;
    if ((flags & DCP_FLAG_THUMBNAIL) == 0) return DCP_OK;

    // The block is only pointed at: the record has no field for its size and
    // no release of the plug-in's touches it. A failed read hands the host
    // the library's own code, which has a message of its own. The one code
    // that cannot pass is DCP_BAD_PARAM's value: the host reads it as "no
    // record handed out" and would never release the record it now holds.
    void* thumbnail = nullptr;
    uint32_t size = 0;
    const int32_t read = ReadPictureData(camera, picture, DATA_THUMBNAIL, &thumbnail, &size);
    if (read == DCP_BAD_PARAM) return DCP_ERROR;
    if (read != 0) return read;
    info->thumbnail = thumbnail;
    return DCP_OK;
}
