// Progress during a read: steps rising to the total on the chosen thread, and
// a nonzero answer cancelling the read.
#include "simcam_fixture.h"

#include <cstring>
#include <string>
#include <vector>

namespace {

class ProgressDelivery : public SimCamTest, public ::testing::WithParamInterface<int32_t> {};

TEST_P(ProgressDelivery, StepsRiseToTheTotalOnTheChosenThread) {
    SimCam_SetProgress(5, GetParam());
    ProgressRecord record;
    ASSERT_EQ(RegisterNotification(camera, CAMERA_EVENT_PROGRESS, &RecordProgress, &record), 0);
    Block image;
    ASSERT_EQ(Read(handles[0], DATA_IMAGE, &image), 0);

    ASSERT_EQ(record.seen.size(), 5u);  // all delivered before the read returned
    EXPECT_EQ(record.queries, std::vector<int32_t>(5, 0));
    for (size_t i = 0; i < record.seen.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(record.seen[i].total, image.size);
        if (i > 0) {
            EXPECT_GT(record.seen[i].done, record.seen[i - 1].done);
            EXPECT_NE(record.tokens[i], record.tokens[i - 1]);
        }
        if (GetParam() == SIM_PROGRESS_CALLING_THREAD)
            EXPECT_EQ(record.threads[i], GetCurrentThreadId());
        else
            EXPECT_NE(record.threads[i], GetCurrentThreadId());
    }
    EXPECT_EQ(record.seen.back().done, image.size);

    TransferProgress after{};
    EXPECT_NE(GetTransferProgress(record.tokens.back(), &after), 0);  // forgotten once the read ended
}

INSTANTIATE_TEST_SUITE_P(BothThreads, ProgressDelivery,
                         ::testing::Values(SIM_PROGRESS_CALLING_THREAD, SIM_PROGRESS_OWN_THREAD), [](const auto& info) {
                             return std::string(info.param == SIM_PROGRESS_OWN_THREAD ? "OwnThread" : "CallingThread");
                         });

class ProgressCancel : public SimCamTest, public ::testing::WithParamInterface<int32_t> {};

TEST_P(ProgressCancel, NonzeroCallbackResultCancelsTheRead) {
    SimCam_SetProgress(4, GetParam());
    ProgressRecord record;
    record.cancelAtStep = 2;
    record.cancelCode = -1234;
    ASSERT_EQ(RegisterNotification(camera, CAMERA_EVENT_PROGRESS, &RecordProgress, &record), 0);
    Outputs o;
    EXPECT_EQ(ReadPictureData(camera, handles[0], DATA_IMAGE, &o.block, &o.size), -1234);
    EXPECT_TRUE(o == Outputs());
    EXPECT_EQ(record.seen.size(), 2u);
}

INSTANTIATE_TEST_SUITE_P(BothThreads, ProgressCancel,
                         ::testing::Values(SIM_PROGRESS_CALLING_THREAD, SIM_PROGRESS_OWN_THREAD));

TEST_F(SimCamTest, ReadWithoutRegistrationOrStepsNotifiesNothing) {
    Block image;
    ASSERT_EQ(Read(handles[0], DATA_IMAGE, &image), 0);
    ProgressRecord record;
    ASSERT_EQ(RegisterNotification(camera, CAMERA_EVENT_PROGRESS, &RecordProgress, &record), 0);
    SimCam_SetProgress(0, SIM_PROGRESS_OWN_THREAD);
    Block again;
    ASSERT_EQ(Read(handles[0], DATA_IMAGE, &again), 0);
    EXPECT_TRUE(record.seen.empty());
    EXPECT_EQ(Log().find("notify"), std::string::npos);
}

TEST_F(SimCamTest, EmptyPictureReportsATotalOfZero) {
    SimPicture empty{"EMPTY.JPG", {}, nullptr, 0, nullptr, 0};
    const PictureHandle handle = SimCam_AddPicture(&empty);
    SimCam_SetProgress(2, SIM_PROGRESS_CALLING_THREAD);
    ProgressRecord record;
    ASSERT_EQ(RegisterNotification(camera, CAMERA_EVENT_PROGRESS, &RecordProgress, &record), 0);
    Block image;
    ASSERT_EQ(Read(handle, DATA_IMAGE, &image), 0);
    EXPECT_EQ(image.size, 0u);
    EXPECT_NE(image.data(), nullptr);
    ASSERT_EQ(record.seen.size(), 2u);
    EXPECT_EQ(record.seen[1].total, 0u);
    EXPECT_EQ(record.seen[1].done, 0u);
}

}  // namespace
