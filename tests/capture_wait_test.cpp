// The capture's bounded wait, reached inside the plug-in's code: a camera
// that never reports its picture must not hold the host's thread for good,
// and the bound has to be shortened here rather than waited out.
#include <gtest/gtest.h>

#include <windows.h>

#include <thread>

#include "camera/camera_connection.h"
#include "camera/capture.h"
#include "camera/capture_wait.h"
#include "camera/notifications.h"
#include "dcp_plugin.h"
#include "simcam_control.h"

namespace {

constexpr DWORD kShortLimitMs = 50;

// Sets the flag as the library does, from the notification entry point.
void NotifyCaptured() { EXPECT_EQ(tessaly::NotificationCallback(CAMERA_EVENT_CAPTURED, 0, nullptr), 0); }

TEST(CaptureWaitTest, AFlagAlreadySetEndsTheWaitAtOnceAndIsLeftSet) {
    NotifyCaptured();
    EXPECT_TRUE(tessaly::WaitForCapture(0));
    EXPECT_TRUE(tessaly::CaptureDone());
    tessaly::ClearCaptureDone();
    EXPECT_FALSE(tessaly::CaptureDone());
}

TEST(CaptureWaitTest, WithoutANotificationTheWaitEndsAtTheBound) {
    ASSERT_FALSE(tessaly::CaptureDone());
    EXPECT_FALSE(tessaly::WaitForCapture(kShortLimitMs));
    EXPECT_FALSE(tessaly::WaitForCapture(0));
}

TEST(CaptureWaitTest, ANotificationFromAnotherThreadEndsTheWait) {
    ASSERT_FALSE(tessaly::CaptureDone());
    std::thread library([] {
        Sleep(40);
        NotifyCaptured();
    });
    // A bound far beyond the notification's delay: only the flag can end it.
    EXPECT_TRUE(tessaly::WaitForCapture(60000));
    library.join();
    tessaly::ClearCaptureDone();
}

TEST(CaptureWaitTest, OtherKindsLeaveTheFlagAlone) {
    for (int32_t kind : {0, 2, 6, 8, -1}) {
        EXPECT_EQ(tessaly::NotificationCallback(kind, 0, nullptr), 0);
    }
    EXPECT_FALSE(tessaly::CaptureDone());
}

// The whole capture against the simulated camera, with a camera that never
// reports the picture.
class CaptureBoundTest : public ::testing::Test {
protected:
    void SetUp() override {
        SimCam_Reset();
        tessaly::ClearCaptureDone();
        ASSERT_EQ(DCP_Init(nullptr), DCP_OK);
        DCP_ConnectParams params = {};
        ASSERT_EQ(DCP_Connect(&params, &connection), DCP_OK);
    }
    void TearDown() override {
        SimCam_WaitIdle();
        if (connection != nullptr) {
            EXPECT_EQ(DCP_Disconnect(connection), DCP_OK);
        }
    }

    static bool Logged(const char* prefix) { return SimCamLogText().find(prefix) != std::string::npos; }

    DCP_Connection connection = nullptr;
};

TEST_F(CaptureBoundTest, ACameraThatNeverReportsFailsTheCaptureWithTheResultUntouched) {
    SimCam_SetCaptureDelivery(SIM_CAPTURE_NEVER, 0);
    DCP_FileInfo* const untouched = reinterpret_cast<DCP_FileInfo*>(0x5A5A5A5A);
    DCP_CaptureResult result = {7, 77, untouched};
    SimCam_ClearLog();

    EXPECT_EQ(tessaly::TakePicture(tessaly::CameraConnection::FromHandle(connection), &result, kShortLimitMs),
              DCP_ERROR);
    EXPECT_EQ(result.reserved, 7);
    EXPECT_EQ(result.index, 77);
    EXPECT_EQ(result.record, untouched);
    EXPECT_TRUE(Logged("StartCapture("));
    EXPECT_FALSE(Logged("GetCapturedPictures(")) << "nothing is asked of a capture that never ended";

    // The table did not grow: a capture that then succeeds takes index 1.
    SimCam_SetCaptureDelivery(SIM_CAPTURE_INSIDE_START, 0);
    ASSERT_EQ(tessaly::TakePicture(tessaly::CameraConnection::FromHandle(connection), &result, kShortLimitMs), DCP_OK);
    EXPECT_EQ(result.index, 1);
    EXPECT_EQ(DCP_FreeFileInfo(result.record), DCP_OK);
}

// The flag is cleared at the start of every capture, after its
// registration: a notification inside StartCapture ends the wait at once,
// one left over from before the capture does not.
TEST_F(CaptureBoundTest, ANotificationInsideTheStartEndsTheWaitAndTheFlagIsCleared) {
    SimCam_SetCaptureDelivery(SIM_CAPTURE_INSIDE_START, 0);
    DCP_CaptureResult result = {};
    ASSERT_EQ(tessaly::TakePicture(tessaly::CameraConnection::FromHandle(connection), &result, kShortLimitMs), DCP_OK);
    EXPECT_EQ(DCP_FreeFileInfo(result.record), DCP_OK);
    EXPECT_FALSE(tessaly::CaptureDone());
}

TEST_F(CaptureBoundTest, AFlagLeftSetBeforeTheCaptureDoesNotEndItsWait) {
    // A late notification of an earlier capture, and a camera that never
    // reports this one.
    NotifyCaptured();
    SimCam_SetCaptureDelivery(SIM_CAPTURE_NEVER, 0);
    DCP_FileInfo* const untouched = reinterpret_cast<DCP_FileInfo*>(0x5A5A5A5A);
    DCP_CaptureResult result = {0, 77, untouched};
    SimCam_ClearLog();
    EXPECT_EQ(tessaly::TakePicture(tessaly::CameraConnection::FromHandle(connection), &result, kShortLimitMs),
              DCP_ERROR);
    EXPECT_EQ(result.record, untouched);
    EXPECT_FALSE(Logged("GetCapturedPictures("));
}

// The registration comes before the flag is cleared: a capture refused there
// has started nothing, and the flag stays as it was.
TEST_F(CaptureBoundTest, AFailedRegistrationLeavesASetFlagSet) {
    NotifyCaptured();
    SimCam_FailCall(kOrdinalRegisterNotification, 1, -1014);
    DCP_FileInfo* const untouched = reinterpret_cast<DCP_FileInfo*>(0x5A5A5A5A);
    DCP_CaptureResult result = {0, 77, untouched};
    SimCam_ClearLog();
    EXPECT_EQ(tessaly::TakePicture(tessaly::CameraConnection::FromHandle(connection), &result, kShortLimitMs),
              DCP_ERROR);
    EXPECT_EQ(result.index, 77);
    EXPECT_EQ(result.record, untouched);
    EXPECT_FALSE(Logged("StartCapture("));
    EXPECT_TRUE(tessaly::CaptureDone());
    tessaly::ClearCaptureDone();
}

TEST_F(CaptureBoundTest, AFailedStartLeavesTheFlagCleared) {
    NotifyCaptured();
    SimCam_FailCall(kOrdinalStartCapture, 1, -1014);
    DCP_CaptureResult result = {};
    EXPECT_EQ(tessaly::TakePicture(tessaly::CameraConnection::FromHandle(connection), &result, kShortLimitMs),
              DCP_ERROR);
    EXPECT_FALSE(tessaly::CaptureDone());
}

TEST_F(CaptureBoundTest, AFailedPictureQueryAfterTheWaitLeavesTheFlagCleared) {
    SimCam_SetCaptureDelivery(SIM_CAPTURE_INSIDE_START, 0);
    SimCam_FailCall(kOrdinalGetCapturedPictures, 1, -1014);
    DCP_CaptureResult result = {};
    EXPECT_EQ(tessaly::TakePicture(tessaly::CameraConnection::FromHandle(connection), &result, kShortLimitMs),
              DCP_ERROR);
    EXPECT_FALSE(tessaly::CaptureDone());
}

}  // namespace
