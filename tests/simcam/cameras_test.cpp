// Every OpenCamera is a camera handle of its own: it lives until its
// CloseCamera, and the notifications registered on it are its own.
#include "simcam_fixture.h"

#include <atomic>

namespace {

CameraHandle Open() {
    int32_t found = 0;
    common::UniqueTaskMem<void> device;
    CameraHandle opened = 0;
    if (FindCamera(&found, device.Receive()) != 0 || OpenCamera(&opened, device.Get()) != 0) return 0;
    return opened;
}

int32_t __cdecl CountCaptured(int32_t kind, uint32_t, void* user) {
    if (kind == CAMERA_EVENT_CAPTURED) ++*static_cast<std::atomic<int>*>(user);
    return 0;
}

TEST_F(SimCamTest, EveryOpeningIsAHandleOfItsOwnUntilItIsClosed) {
    const CameraHandle first = Open();
    const CameraHandle second = Open();
    ASSERT_NE(first, 0u);
    ASSERT_NE(second, 0u);
    EXPECT_NE(first, second);
    EXPECT_NE(first, camera);
    EXPECT_EQ(SimCam_CameraHandle(), second);

    EXPECT_EQ(CloseCamera(first), 0);
    Outputs o;
    EXPECT_EQ(ListPictures(first, &o.count, &o.handles), kNoCamera);
    EXPECT_EQ(CloseCamera(first), kNoCamera);
    EXPECT_TRUE(o == Outputs());
    common::UniqueTaskMem<PictureHandle> listed;
    int32_t count = 0;
    EXPECT_EQ(ListPictures(second, &count, listed.Receive()), 0);
    EXPECT_EQ(count, static_cast<int32_t>(handles.size()));
}

TEST_F(SimCamTest, NotificationsGoToTheHandleTheyConcern) {
    const CameraHandle other = Open();
    ASSERT_NE(other, 0u);
    SimCam_SetProgress(3, SIM_PROGRESS_CALLING_THREAD);
    ProgressRecord mine;
    ProgressRecord theirs;
    ASSERT_EQ(RegisterNotification(camera, CAMERA_EVENT_PROGRESS, &RecordProgress, &mine), 0);
    ASSERT_EQ(RegisterNotification(other, CAMERA_EVENT_PROGRESS, &RecordProgress, &theirs), 0);
    EXPECT_EQ(SimCam_RegistrationCount(CAMERA_EVENT_PROGRESS), 2);
    EXPECT_EQ(SimCam_CameraRegistrationCount(camera, CAMERA_EVENT_PROGRESS), 1);

    Block image;
    ASSERT_EQ(Read(handles[0], DATA_IMAGE, &image), 0);
    EXPECT_EQ(mine.seen.size(), 3u);
    EXPECT_TRUE(theirs.seen.empty());

    std::atomic<int> capturedMine{0};
    std::atomic<int> capturedTheirs{0};
    ASSERT_EQ(RegisterNotification(camera, CAMERA_EVENT_CAPTURED, &CountCaptured, &capturedMine), 0);
    ASSERT_EQ(RegisterNotification(other, CAMERA_EVENT_CAPTURED, &CountCaptured, &capturedTheirs), 0);
    ASSERT_EQ(StartCapture(other, &g_params), 0);
    EXPECT_EQ(capturedMine, 0);
    EXPECT_EQ(capturedTheirs, 1);

    // Closing a handle takes its registrations with it, and only its own.
    ASSERT_EQ(CloseCamera(other), 0);
    EXPECT_EQ(SimCam_CameraRegistrationCount(other, CAMERA_EVENT_PROGRESS), 0);
    EXPECT_EQ(SimCam_RegistrationCount(CAMERA_EVENT_PROGRESS), 1);
    EXPECT_EQ(SimCam_RegistrationCount(CAMERA_EVENT_CAPTURED), 1);
}

}  // namespace
