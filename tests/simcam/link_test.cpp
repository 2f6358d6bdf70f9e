// The camera's link: a paced one moves a read in blocks of at most 8 KB,
// reporting after each from the simulator's thread, and a nonzero answer
// stops the read at that block. Only counts and byte figures are checked
// here; how long a read takes is the benchmarks' business.
#include "simcam_fixture.h"

#include <ostream>
#include <string>
#include <vector>

namespace {

constexpr uint32_t kMostBetweenReports = 8192;

struct LinkCase {
    const char* name;
    int32_t link;
    int32_t selector;
    uint32_t size;
    std::vector<uint32_t> reportedDone;  // `done` of every report, in order
};

void PrintTo(const LinkCase& c, std::ostream* out) { *out << c.name; }

class LinkPacing : public SimCamTest, public ::testing::WithParamInterface<LinkCase> {};

TEST_P(LinkPacing, ReportsOncePerBlockOfTheLink) {
    const LinkCase& c = GetParam();
    SimPicture picture{"LINK.JPG", {}, nullptr, c.size, nullptr, c.size};
    const PictureHandle handle = SimCam_AddPicture(&picture);
    SimCam_SetLink(c.link);
    SimCam_SetProgress(4, SIM_PROGRESS_CALLING_THREAD);  // what the instant link follows
    ProgressRecord record;
    ASSERT_EQ(RegisterNotification(camera, CAMERA_EVENT_PROGRESS, &RecordProgress, &record), 0);
    Block block;
    ASSERT_EQ(Read(handle, c.selector, &block), 0);
    ASSERT_EQ(block.size, c.size);

    std::vector<uint32_t> done;
    for (const TransferProgress& seen : record.seen) {
        EXPECT_EQ(seen.total, c.size);
        done.push_back(seen.done);
    }
    EXPECT_EQ(done, c.reportedDone);
    for (size_t i = 1; c.link != SIM_LINK_INSTANT && i < done.size(); ++i)
        EXPECT_LE(done[i] - done[i - 1], kMostBetweenReports) << "report " << i;
    for (const DWORD thread : record.threads) {
        if (c.link == SIM_LINK_INSTANT)
            EXPECT_EQ(thread, GetCurrentThreadId());
        else
            EXPECT_NE(thread, GetCurrentThreadId());  // the library's own
    }
}

std::vector<uint32_t> Blocks(uint32_t size, uint32_t block) {
    std::vector<uint32_t> done;
    for (uint32_t at = block; at < size; at += block) done.push_back(at);
    done.push_back(size);
    return done;
}

INSTANTIATE_TEST_SUITE_P(
    Links, LinkPacing,
    ::testing::Values(
        LinkCase{"InstantFollowsTheSteps", SIM_LINK_INSTANT, DATA_IMAGE, 100000, {25000, 50000, 75000, 100000}},
        LinkCase{"UsbDataIn8KBlocks", SIM_LINK_USB, DATA_IMAGE, 100000, Blocks(100000, 8192)},
        LinkCase{"UsbThumbnailTooIsPaced", SIM_LINK_USB, DATA_THUMBNAIL, 20000, {8192, 16384, 20000}},
        LinkCase{"UsbExactBlocks", SIM_LINK_USB, DATA_IMAGE, 16384, {8192, 16384}},
        LinkCase{"SerialIn1KBlocks", SIM_LINK_SERIAL, DATA_IMAGE, 3000, {1024, 2048, 3000}},
        LinkCase{"SerialEmptyPictureHasNoBlock", SIM_LINK_SERIAL, DATA_IMAGE, 0, {}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(SimCamTest, AStopAnsweredToAPacedReportEndsTheReadAtThatBlock) {
    SimPicture picture{"LINK.JPG", {}, nullptr, 100000, nullptr, 0};
    const PictureHandle handle = SimCam_AddPicture(&picture);
    SimCam_SetLink(SIM_LINK_USB);
    ProgressRecord record;
    record.cancelAtStep = 3;
    record.cancelCode = 1;
    ASSERT_EQ(RegisterNotification(camera, CAMERA_EVENT_PROGRESS, &RecordProgress, &record), 0);
    Outputs o;
    EXPECT_EQ(ReadPictureData(camera, handle, DATA_IMAGE, &o.block, &o.size), 1);
    EXPECT_TRUE(o == Outputs());
    ASSERT_EQ(record.seen.size(), 3u);
    EXPECT_EQ(record.seen.back().done, 3 * kMostBetweenReports);
}

TEST_F(SimCamTest, AResetGoesBackToTheInstantLink) {
    SimCam_SetLink(SIM_LINK_SERIAL);
    SimCam_Reset();
    camera = SimCam_CameraHandle();
    ListHandles();
    SimCam_SetProgress(2, SIM_PROGRESS_CALLING_THREAD);
    ProgressRecord record;
    ASSERT_EQ(RegisterNotification(camera, CAMERA_EVENT_PROGRESS, &RecordProgress, &record), 0);
    Block image;
    ASSERT_EQ(Read(handles[0], DATA_IMAGE, &image), 0);  // a sample JPEG: minutes over serial
    EXPECT_EQ(record.seen.size(), 2u);
}

}  // namespace
