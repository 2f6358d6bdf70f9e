// DCP_GetFile: a picture's complete data into the host's buffer, with the
// library's progress passed on to the host while it reads.
#include <cstring>

#include "camera/camera_connection.h"
#include "camera/notifications.h"
#include "frame/task_memory.h"

namespace {

// The progress registration lives for one transfer: made before the read,
// removed on every path once made (its result is of no interest then). The
// download holds its token and slot from before the registration until the
// call returns, and the token, not the host's record, is the user value: a
// report the library sends after that finds its token in no open slot,
// whichever record the host's next download uses.
class ProgressRegistration {
public:
    explicit ProgressRegistration(CameraHandle camera) noexcept : camera_(camera) {}
    ~ProgressRegistration() {
        if (registered_) UnregisterNotification(camera_, CAMERA_EVENT_PROGRESS);
        tessaly::EndTransfer(ticket_);
    }
    ProgressRegistration(const ProgressRegistration&) = delete;
    ProgressRegistration& operator=(const ProgressRegistration&) = delete;

    // The callback reads progressFn and progressUser from the record afresh
    // at each notification, through the slot.
    [[nodiscard]] bool Register(const DCP_FileTransfer* transfer) noexcept {
        ticket_ = tessaly::BeginTransfer(transfer);
        registered_ = RegisterNotification(camera_, CAMERA_EVENT_PROGRESS, &tessaly::NotificationCallback,
                                           ticket_.UserValue()) == 0;
        return registered_;
    }

private:
    CameraHandle camera_;
    tessaly::TransferTicket ticket_;
    bool registered_ = false;
};

}  // namespace

extern "C" DCP_Status __stdcall DCP_GetFile(DCP_Connection handle, int32_t index,
                                            const DCP_FileTransfer* transfer) noexcept {
    const tessaly::CameraConnection* const connection = tessaly::CameraConnection::FromHandle(handle);
    PictureHandle picture = 0;
    // A null destination would only fault at the copy, after the camera has
    // done the whole read: refuse it up front like the other arguments.
    if (connection == nullptr || transfer == nullptr || transfer->destination == nullptr ||
        !connection->PictureAt(index, &picture))
        return DCP_BAD_PARAM;

    const CameraHandle camera = connection->Camera();
    // The host sized its buffer by the picture's size as the library reports
    // it, and the record carries no length: that size, asked before anything
    // is registered, is the most this download may write, and a block of any
    // other size is a picture not delivered whole.
    CameraPictureInfo info{};
    if (GetPictureInfo(camera, picture, &info) != 0) return DCP_ERROR;

    ProgressRegistration registration(camera);
    if (!registration.Register(transfer)) return DCP_ERROR;

    void* data = nullptr;
    uint32_t size = 0;
    // A failed read hands over no block, so nothing is released on that path.
    if (ReadPictureData(camera, picture, DATA_IMAGE, &data, &size) != 0) return DCP_ERROR;
    // Declared after the registration, so the block is released before the
    // registration is removed.
    const tessaly::UniqueTaskMem<void> block(data);
    if (size != info.size) return DCP_ERROR;
    // A block that is not there, or holds less than its size word says,
    // cannot be copied from.
    if (size != 0 && (block.Get() == nullptr || !tessaly::BlockHolds(block.Get(), size))) return DCP_ERROR;

    // The whole picture in one pass. No closing report follows: the reports
    // cover the library's read.
    if (size != 0) std::memcpy(transfer->destination, block.Get(), size);
    return DCP_OK;
}
