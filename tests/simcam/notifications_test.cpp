// Notifications and captures: the captured notification on each delivery,
// one registration per kind, callbacks that call back into the library.
#include "simcam_fixture.h"

#include <atomic>
#include <cstring>
#include <string>

namespace {

struct CaptureRecord {
    std::atomic<int> calls{0};
    std::atomic<DWORD> thread{0};
    std::atomic<uint32_t> event{0};
};

int32_t __cdecl RecordCapture(int32_t kind, uint32_t event, void* user) {
    auto* record = static_cast<CaptureRecord*>(user);
    if (kind != CAMERA_EVENT_CAPTURED) return -1;
    record->event = event;
    record->thread = GetCurrentThreadId();
    ++record->calls;
    return 0;
}

TEST_F(SimCamTest, CaptureAddsTheNextSamplePictureAndReportsIt) {
    CaptureRecord record;
    ASSERT_EQ(RegisterNotification(camera, CAMERA_EVENT_CAPTURED, &RecordCapture, &record), 0);
    CaptureParams params{0, 0, 0, 1};
    ASSERT_EQ(StartCapture(camera, &params), 0);
    EXPECT_EQ(record.calls, 1);  // delivered inside StartCapture
    EXPECT_EQ(record.thread, GetCurrentThreadId());

    int32_t count = 0;
    PictureHandle* array = nullptr;
    ASSERT_EQ(GetCapturedPictures(camera, &count, &array), 0);
    EXPECT_EQ(count, 1);
    ASSERT_NE(array, nullptr);
    const PictureHandle picture = array[0];
    EXPECT_EQ(record.event, picture);
    EXPECT_GT(picture, handles.back());
    EXPECT_EQ(SimCam_PictureCount(), static_cast<int32_t>(handles.size()) + 1);

    char name[64];
    ASSERT_EQ(GetPictureName(camera, picture, name), 0);
    EXPECT_EQ(name, "PICT000" + std::to_string(handles.size() + 1) + ".JPG");
    Block image;
    ASSERT_EQ(Read(picture, DATA_IMAGE, &image), 0);
    ASSERT_GT(image.size, 2u);
    EXPECT_EQ(image.bytes()[0], 0xFF);
    EXPECT_EQ(image.bytes()[1], 0xD8);

    // The array stays the library's: the next call hands over the same one.
    PictureHandle* again = nullptr;
    ASSERT_EQ(GetCapturedPictures(camera, &count, &again), 0);
    EXPECT_EQ(again, array);
}

TEST_F(SimCamTest, CapturedNotificationFromOwnThreadAfterTheDelay) {
    SimCam_SetCaptureDelivery(SIM_CAPTURE_OWN_THREAD, 20);
    CaptureRecord record;
    ASSERT_EQ(RegisterNotification(camera, CAMERA_EVENT_CAPTURED, &RecordCapture, &record), 0);
    ASSERT_EQ(StartCapture(camera, &g_params), 0);
    SimCam_WaitIdle();
    EXPECT_EQ(record.calls, 1);
    EXPECT_NE(record.thread, GetCurrentThreadId());
    EXPECT_NE(Log().find("notify(1, " + std::to_string(record.event) + ") -> 0\n"), std::string::npos);
}

TEST_F(SimCamTest, CaptureThatNeverCompletesStillHoldsThePicture) {
    SimCam_SetCaptureDelivery(SIM_CAPTURE_NEVER, 0);
    CaptureRecord record;
    ASSERT_EQ(RegisterNotification(camera, CAMERA_EVENT_CAPTURED, &RecordCapture, &record), 0);
    ASSERT_EQ(StartCapture(camera, &g_params), 0);
    SimCam_WaitIdle();
    EXPECT_EQ(record.calls, 0);
    int32_t count = 0;
    PictureHandle* array = nullptr;
    ASSERT_EQ(GetCapturedPictures(camera, &count, &array), 0);
    EXPECT_EQ(count, 1);
    EXPECT_EQ(SimCam_PictureCount(), static_cast<int32_t>(handles.size()) + 1);
}

TEST_F(SimCamTest, ResetCancelsADeliveryStillWaitingOutItsDelay) {
    SimCam_SetCaptureDelivery(SIM_CAPTURE_OWN_THREAD, 600000);
    CaptureRecord record;
    ASSERT_EQ(RegisterNotification(camera, CAMERA_EVENT_CAPTURED, &RecordCapture, &record), 0);
    ASSERT_EQ(StartCapture(camera, &g_params), 0);
    SimCam_Reset();
    SimCam_WaitIdle();  // returns at once rather than after ten minutes
    EXPECT_EQ(record.calls, 0);
}

TEST_F(SimCamTest, SendCapturedDeliversFromAThreadOnlyWhenRegistered) {
    SimCam_SendCaptured(0);
    SimCam_WaitIdle();
    EXPECT_EQ(Log(), "");

    CaptureRecord record;
    ASSERT_EQ(RegisterNotification(camera, CAMERA_EVENT_CAPTURED, &RecordCapture, &record), 0);
    SimCam_SendCaptured(10);
    SimCam_WaitIdle();
    EXPECT_EQ(record.calls, 1);
    EXPECT_NE(record.thread, GetCurrentThreadId());
    EXPECT_EQ(record.event, 0u);  // no capture yet
}

TEST_F(SimCamTest, OneRegistrationPerKindTheLatestWins) {
    CaptureRecord first;
    CaptureRecord second;
    ASSERT_EQ(RegisterNotification(camera, CAMERA_EVENT_CAPTURED, &RecordCapture, &first), 0);
    ASSERT_EQ(RegisterNotification(camera, CAMERA_EVENT_CAPTURED, &RecordCapture, &second), 0);
    EXPECT_EQ(SimCam_RegistrationCount(CAMERA_EVENT_CAPTURED), 1);
    EXPECT_EQ(SimCam_RegistrationCount(CAMERA_EVENT_PROGRESS), 0);
    ASSERT_EQ(StartCapture(camera, &g_params), 0);
    EXPECT_EQ(first.calls, 0);
    EXPECT_EQ(second.calls, 1);

    ASSERT_EQ(UnregisterNotification(camera, CAMERA_EVENT_CAPTURED), 0);
    EXPECT_EQ(SimCam_RegistrationCount(CAMERA_EVENT_CAPTURED), 0);
    ASSERT_EQ(StartCapture(camera, &g_params), 0);
    EXPECT_EQ(second.calls, 1);
    EXPECT_EQ(UnregisterNotification(camera, CAMERA_EVENT_CAPTURED), 0);  // removing none is fine
}

// A callback may call back into the library on the delivering thread; no
// lock of the simulator is held while it runs.
int32_t __cdecl ListFromCallback(int32_t, uint32_t, void* user) {
    int32_t count = 0;
    common::UniqueTaskMem<PictureHandle> array;
    const int32_t result = ListPictures(SimCam_CameraHandle(), &count, array.Receive());
    *static_cast<int32_t*>(user) = result == 0 ? count : -1;
    return 0;
}

TEST_F(SimCamTest, CallbackMayCallIntoTheLibraryOnEveryThread) {
    for (const int32_t delivery : {SIM_CAPTURE_INSIDE_START, SIM_CAPTURE_OWN_THREAD}) {
        SimCam_SetCaptureDelivery(delivery, 0);
        int32_t seen = -2;
        ASSERT_EQ(RegisterNotification(camera, CAMERA_EVENT_CAPTURED, &ListFromCallback, &seen), 0);
        ASSERT_EQ(StartCapture(camera, &g_params), 0);
        SimCam_WaitIdle();
        EXPECT_EQ(seen, SimCam_PictureCount());
    }
}

}  // namespace
