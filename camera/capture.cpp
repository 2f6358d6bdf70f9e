// DCP_DeleteFile and DCP_TakePicture: removing a picture from the camera, and
// having the camera take a new one that joins the picture table.
#include "camera/capture.h"

#include "camera/camera_connection.h"
#include "camera/capture_wait.h"
#include "camera/notifications.h"
#include "camera/picture_fill.h"
#include "camera/picture_name.h"
#include "frame/picture_record.h"

extern "C" DCP_Status __stdcall DCP_DeleteFile(DCP_Connection handle, int32_t index) noexcept {
    const tessaly::CameraConnection* const connection = tessaly::CameraConnection::FromHandle(handle);
    PictureHandle picture = 0;
    if (connection == nullptr || !connection->PictureAt(index, &picture)) return DCP_BAD_PARAM;
    // The table keeps the handle at its index, so no other picture's index
    // shifts; the handle is released with the rest of the table at disconnect.
    return DeletePicture(connection->Camera(), picture) == 0 ? DCP_OK : DCP_ERROR;
}

namespace tessaly {

DCP_Status TakePicture(CameraConnection* connection, DCP_CaptureResult* result, DWORD waitLimitMs) noexcept {
    if (connection == nullptr || result == nullptr) return DCP_BAD_PARAM;
    const CameraHandle camera = connection->Camera();

    // Registered afresh on every capture and never removed: a capture cannot
    // tell whether an earlier registration still holds.
    if (RegisterNotification(camera, CAMERA_EVENT_CAPTURED, &NotificationCallback, nullptr) != 0) return DCP_ERROR;
    // Cleared after the registration and before the start: a notification
    // left over from an earlier capture (one that came after its wait had
    // given up) must not end this wait before this capture's picture exists,
    // or the previous picture would be handed out again as the new one. One
    // that arrives inside StartCapture still ends the wait at once. A stray
    // notification landing between this clear and the camera's own is not
    // told apart from it: the library's notification carries nothing to
    // tell them by.
    ClearCaptureDone();
    CaptureParams params = {0, 0, 0, 1};
    if (StartCapture(camera, &params) != 0) return DCP_ERROR;

    // A camera that never reports within the bound fails the call with the
    // result untouched.
    if (!WaitForCapture(waitLimitMs)) return DCP_ERROR;
    ClearCaptureDone();

    int32_t count = 0;
    PictureHandle* captured = nullptr;
    if (GetCapturedPictures(camera, &count, &captured) != 0) return DCP_ERROR;
    // The count is not read: a library may leave it as it found it. The first
    // entry of the array is the picture this capture took; no array, no
    // picture. The array stays the library's.
    if (captured == nullptr) return DCP_ERROR;
    const PictureHandle picture = captured[0];

    // The record is made before anything of the result is written, so an
    // exhausted allocator leaves the result as it was.
    DCP_FileInfo* record = NewPictureRecord();
    if (record == nullptr) return DCP_ERROR;
    result->index = connection->PictureCount() + 1;
    // From here on the record is the host's, whatever the outcome; the table
    // grows only once the record is complete, so until then `index` names no
    // entry.
    result->record = record;

    if (ReadPictureName(camera, picture, kCaptureNameMax, &record->name) != DCP_OK) return DCP_ERROR;
    if (FillFromCamera(camera, picture, *record) != DCP_OK) return DCP_ERROR;
    if (!connection->AppendPicture(picture)) return DCP_ERROR;
    return DCP_OK;
}

}  // namespace tessaly

extern "C" DCP_Status __stdcall DCP_TakePicture(DCP_Connection connection, DCP_CaptureResult* result) noexcept {
    return tessaly::TakePicture(tessaly::CameraConnection::FromHandle(connection), result,
                                tessaly::kCaptureWaitLimitMs);
}
