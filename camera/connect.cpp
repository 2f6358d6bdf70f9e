// DCP_Connect and DCP_Disconnect: opening the attached camera and closing it
// again, with the camera library started and stopped around the connection.
#include <windows.h>

#include "camera/camera_connection.h"
#include "dcp_plugin.h"
#include "digitacam.h"
#include "frame/module_state.h"
#include "frame/task_memory.h"

namespace {

constexpr int32_t kLibraryMode = 1;
constexpr int32_t kConnectModeFirst = 0;
constexpr int32_t kConnectModeLast = 2;

// Shows the system wait cursor for as long as it lives, then makes the
// cursor that was current before it current again.
class WaitCursor {
public:
    WaitCursor() noexcept : previous_(SetCursor(LoadCursorA(nullptr, IDC_WAIT))) {}
    ~WaitCursor() { SetCursor(previous_); }
    WaitCursor(const WaitCursor&) = delete;
    WaitCursor& operator=(const WaitCursor&) = delete;

private:
    HCURSOR previous_;
};

}  // namespace

extern "C" DCP_Status __stdcall DCP_Connect(const DCP_ConnectParams* params, DCP_Connection* connection) noexcept {
    if (!tessaly::IsInitialised()) return DCP_ERROR;
    if (params == nullptr || connection == nullptr) return DCP_BAD_PARAM;
    // The mode is only range-checked: the library is never told it.
    if (params->connectMode < kConnectModeFirst || params->connectMode > kConnectModeLast) return DCP_BAD_PARAM;

    const WaitCursor wait;
    StartLibrary(kLibraryMode);

    // FindCamera is trusted to write both, but a library that leaves them
    // alone must not send us through stack garbage: unwritten, they read as
    // "no camera" and "no device block".
    int32_t found = 0;
    tessaly::UniqueTaskMem<void> deviceBlock;
    FindCamera(&found, deviceBlock.Receive());
    if (found == 0) {
        // Without a camera the library hands nothing over; whatever it may
        // have left in the slot is not ours to release.
        static_cast<void>(deviceBlock.Detach());
        return DCP_ERROR;
    }

    // The camera-handle field starts at 0, so a failed OpenCamera that
    // writes nothing leaves a defined handle rather than an arbitrary one.
    // Out of memory here ends the call like a missing camera: no connection,
    // the library left started, and the device block released on the way out.
    tessaly::CameraConnection* opened = tessaly::CameraConnection::Create();
    if (opened == nullptr) return DCP_ERROR;

    OpenCamera(opened->CameraSlot(), deviceBlock.Get());
    deviceBlock.Reset();
    *connection = opened->Handle();
    return DCP_OK;
}

extern "C" DCP_Status __stdcall DCP_Disconnect(DCP_Connection handle) noexcept {
    tessaly::CameraConnection* const connection = tessaly::CameraConnection::FromHandle(handle);
    if (connection == nullptr) return DCP_BAD_PARAM;

    const CameraHandle camera = connection->Camera();
    const PictureHandle* table = connection->PictureTable();
    for (int32_t i = 0; i < connection->PictureCount(); ++i) ReleasePicture(camera, table[i]);

    const int32_t closed = CloseCamera(camera);
    // The library is stopped only after a clean close; a camera that would
    // not close may still be in the library's hands, so it is left running.
    if (closed == 0) StopLibrary();
    tessaly::CameraConnection::Destroy(connection);
    return closed == 0 ? DCP_OK : DCP_ERROR;
}
