// The simulator's log: one line per call in the documented format, read
// back whole or cut to a buffer.
#include "simcam_fixture.h"

#include <cstring>
#include <string>

namespace {

int32_t __cdecl AnswerSeven(int32_t, uint32_t, void*) { return 7; }

TEST_F(SimCamTest, LogHasOneLinePerCallInTheDocumentedFormat) {
    SimCam_SetProgress(1, SIM_PROGRESS_CALLING_THREAD);
    const PictureHandle picture = handles[0];
    int32_t found = 0;
    common::UniqueTaskMem<void> device;
    CameraHandle opened = 0;
    int32_t count = 0;
    common::UniqueTaskMem<PictureHandle> listed;
    PictureHandle* captures = nullptr;  // the library's own
    char name[64];
    CameraPictureInfo info{};
    TransferProgress progress{};
    CaptureParams params{0, 0, 0, 1};
    int user = 0;
    Block image;

    StartLibrary(1);
    FindCamera(&found, device.Receive());
    OpenCamera(&opened, device.Get());
    device.Reset();
    ListPictures(camera, &count, listed.Receive());
    listed.Reset();
    GetPictureName(camera, picture, name);
    GetPictureInfo(camera, picture, &info);
    RegisterNotification(camera, CAMERA_EVENT_PROGRESS, &AnswerSeven, &user);
    Read(picture, DATA_IMAGE, &image);  // cancelled by the 7
    UnregisterNotification(camera, CAMERA_EVENT_PROGRESS);
    GetTransferProgress(12345, &progress);
    RegisterNotification(camera, CAMERA_EVENT_CAPTURED, &AnswerSeven, nullptr);
    StartCapture(camera, &params);
    GetCapturedPictures(camera, &count, &captures);
    const PictureHandle captured = captures[0];
    DeletePicture(camera, picture);
    ReleasePicture(camera, picture);
    CloseCamera(opened + 1);  // a handle no OpenCamera gave
    StopLibrary();

    // The log as it reads, a line a call.
    // clang-format off
    const std::string expected = Expand(
        "StartLibrary(1) -> 0\n"
        "FindCamera() -> 0\n"
        "OpenCamera() -> 0\n"
        "ListPictures(CAM) -> 0\n"
        "GetPictureName(CAM, PIC) -> 0\n"
        "GetPictureInfo(CAM, PIC) -> 0\n"
        "RegisterNotification(CAM, 7, user) -> 0\n"
        "notify(7, 1073741825) -> 7\n"
        "ReadPictureData(CAM, PIC, 0) -> 7\n"
        "UnregisterNotification(CAM, 7) -> 0\n"
        "GetTransferProgress(12345) -> -1010\n"
        "RegisterNotification(CAM, 1, null) -> 0\n"
        "notify(1, " + std::to_string(captured) + ") -> 7\n"
        "StartCapture(CAM, 0, 0, 0, 1) -> 0\n"
        "GetCapturedPictures(CAM) -> 0\n"
        "DeletePicture(CAM, PIC) -> 0\n"
        "ReleasePicture(CAM, PIC) -> -1013\n"
        "CloseCamera(" + std::to_string(opened + 1) + ") -> -1014\n"
        "StopLibrary() -> 0\n",
        camera, picture);
    // clang-format on
    EXPECT_EQ(Log(), expected);
}

TEST_F(SimCamTest, ReadLogCutsToTheBufferAndAlwaysGivesTheWholeLength) {
    StopLibrary();
    const std::string line = "StopLibrary() -> 0\n";
    char buffer[8];
    std::memset(buffer, 'x', sizeof buffer);
    EXPECT_EQ(SimCam_ReadLog(buffer, 5), static_cast<int32_t>(line.size()));
    EXPECT_STREQ(buffer, "Stop");
    EXPECT_EQ(buffer[5], 'x');
    EXPECT_EQ(SimCam_ReadLog(buffer, 1), static_cast<int32_t>(line.size()));
    EXPECT_STREQ(buffer, "");
    EXPECT_EQ(SimCam_ReadLog(nullptr, 0), static_cast<int32_t>(line.size()));
    SimCam_ClearLog();
    EXPECT_EQ(SimCam_ReadLog(buffer, sizeof buffer), 0);
}

TEST_F(SimCamTest, ALongLogKeepsItsLatestWholeLines) {
    // A pull of thousands of pictures makes about 600 bytes of log each.
    TransferProgress progress{};
    for (int i = 0; i < 100000; ++i) GetTransferProgress(i, &progress);
    const std::string log = Log();
    EXPECT_LE(log.size(), 512u << 10);
    EXPECT_GE(log.size(), 256u << 10);
    const std::string last = "GetTransferProgress(99999) -> -1010\n";
    EXPECT_EQ(log.compare(0, 20, last, 0, 20), 0) << log.substr(0, 40);
    EXPECT_EQ(log.substr(log.size() - last.size()), last);
}

}  // namespace
