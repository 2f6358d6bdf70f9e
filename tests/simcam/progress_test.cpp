// Progress during a read: steps rising to the total on the chosen thread, and
// a nonzero answer cancelling the read.
#include "simcam_fixture.h"

#include <atomic>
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

namespace {

// A late report checks, as it arrives, that its read has returned: the log's
// line for a call is written when the call returns.
struct LateRecord {
    ProgressRecord record;
    std::atomic<int> beforeTheReadReturned{0};
};

int32_t __cdecl RecordLate(int32_t kind, uint32_t event, void* user) {
    auto* late = static_cast<LateRecord*>(user);
    if (SimCamLogText().find("ReadPictureData(") == std::string::npos) ++late->beforeTheReadReturned;
    return RecordProgress(kind, event, &late->record);
}

TEST_F(SimCamTest, LateReportsComeAfterTheReadThroughTheRegistrationItBeganWith) {
    SimCam_SetProgress(3, SIM_PROGRESS_AFTER_READ);
    LateRecord late;
    ASSERT_EQ(RegisterNotification(camera, CAMERA_EVENT_PROGRESS, &RecordLate, &late), 0);
    Block image;
    ASSERT_EQ(Read(handles[0], DATA_IMAGE, &image), 0);
    // Removed and replaced at once, as a host's next download would: the
    // reports still carry the user value the read began with.
    ProgressRecord next;
    ASSERT_EQ(UnregisterNotification(camera, CAMERA_EVENT_PROGRESS), 0);
    ASSERT_EQ(RegisterNotification(camera, CAMERA_EVENT_PROGRESS, &RecordProgress, &next), 0);
    SimCam_WaitIdle();

    EXPECT_EQ(late.beforeTheReadReturned, 0);
    EXPECT_TRUE(next.seen.empty());
    ASSERT_EQ(late.record.seen.size(), 3u);
    EXPECT_EQ(late.record.queries, std::vector<int32_t>(3, 0));  // still valid when they came
    EXPECT_EQ(late.record.seen.back().total, image.size);
    EXPECT_EQ(late.record.seen.back().done, image.size);
    EXPECT_NE(late.record.threads.front(), GetCurrentThreadId());
    TransferProgress after{};
    EXPECT_NE(GetTransferProgress(late.record.tokens.back(), &after), 0);  // forgotten once delivered
}

TEST_F(SimCamTest, ANonzeroAnswerToALateReportStopsTheRest) {
    SimCam_SetProgress(4, SIM_PROGRESS_AFTER_READ);
    LateRecord late;
    late.record.cancelAtStep = 2;
    late.record.cancelCode = 9;
    ASSERT_EQ(RegisterNotification(camera, CAMERA_EVENT_PROGRESS, &RecordLate, &late), 0);
    Block image;
    ASSERT_EQ(Read(handles[0], DATA_IMAGE, &image), 0);  // the read had ended well before
    SimCam_WaitIdle();
    EXPECT_NE(image.data(), nullptr);
    EXPECT_EQ(late.record.seen.size(), 2u);
}

}  // namespace
