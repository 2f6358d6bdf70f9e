// The quirks that make the simulated library misbehave, each reporting what
// it was asked to.
#include "simcam_fixture.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace {

TEST_F(SimCamTest, ListQuirksReportTheCountAndArrayAsked) {
    SimQuirks quirks = kSimQuirksOff.WithListCount(-1);
    SimCam_SetQuirks(&quirks);
    int32_t count = 0;
    common::UniqueTaskMem<PictureHandle> array;
    ASSERT_EQ(ListPictures(camera, &count, array.Receive()), 0);
    EXPECT_EQ(count, -1);
    EXPECT_NE(array.Get(), nullptr);

    // A count beyond the pictures comes with an array as long as it says.
    quirks = quirks.WithListCount(static_cast<int32_t>(handles.size()) + 3);
    SimCam_SetQuirks(&quirks);
    ASSERT_EQ(ListPictures(camera, &count, array.Receive()), 0);
    ASSERT_EQ(count, quirks.listCountOverride);
    std::vector<PictureHandle> expected = handles;
    expected.resize(static_cast<size_t>(count), 0);
    EXPECT_EQ(std::vector<PictureHandle>(array.Get(), array.Get() + count), expected);

    quirks = kSimQuirksOff.WithListNullArray();
    SimCam_SetQuirks(&quirks);
    PictureHandle* none = reinterpret_cast<PictureHandle*>(0x5A5A5A5A);
    ASSERT_EQ(ListPictures(camera, &count, &none), 0);
    EXPECT_EQ(count, static_cast<int32_t>(handles.size()));
    EXPECT_EQ(none, nullptr);

    SimCam_SetQuirks(nullptr);
    ASSERT_EQ(ListPictures(camera, &count, array.Receive()), 0);
    EXPECT_NE(array.Get(), nullptr);
}

class NameLengthQuirk : public SimCamTest, public ::testing::WithParamInterface<int32_t> {};

TEST_P(NameLengthQuirk, WritesThatManyBytesAndNoTerminator) {
    const SimQuirks quirks = kSimQuirksOff.WithNameLength(GetParam());
    SimCam_SetQuirks(&quirks);
    std::vector<char> buffer(400, 'x');
    ASSERT_EQ(GetPictureName(camera, handles[0], buffer.data()), 0);
    const size_t length = static_cast<size_t>(GetParam());
    EXPECT_EQ(std::string(buffer.data(), length), std::string(length, 'n'));
    EXPECT_EQ(buffer[length], 'x');
}

INSTANTIATE_TEST_SUITE_P(Lengths, NameLengthQuirk, ::testing::Values(0, 1, 51, 52, 256, 300));

TEST_F(SimCamTest, ProgressQuirksReplaceWhatIsReported) {
    const SimQuirks quirks = kSimQuirksOff.WithProgressTotal(0).WithProgressDone(7);
    SimCam_SetQuirks(&quirks);
    SimCam_SetProgress(1, SIM_PROGRESS_CALLING_THREAD);
    ProgressRecord record;
    ASSERT_EQ(RegisterNotification(camera, CAMERA_EVENT_PROGRESS, &RecordProgress, &record), 0);
    Block image;
    ASSERT_EQ(Read(handles[0], DATA_IMAGE, &image), 0);
    ASSERT_EQ(record.seen.size(), 1u);
    EXPECT_EQ(record.seen[0].total, 0u);
    EXPECT_EQ(record.seen[0].done, 7u);
}

TEST_F(SimCamTest, CapturedQuirksReportTheCountAndArrayAsked) {
    ASSERT_EQ(StartCapture(camera, &g_params), 0);
    const SimQuirks quirks = kSimQuirksOff.WithCapturedCount(0).WithCapturedNullArray();
    SimCam_SetQuirks(&quirks);
    int32_t count = -1;
    PictureHandle* array = reinterpret_cast<PictureHandle*>(0x5A5A5A5A);
    ASSERT_EQ(GetCapturedPictures(camera, &count, &array), 0);
    EXPECT_EQ(count, 0);
    EXPECT_EQ(array, nullptr);
}

class DataSizeQuirk : public SimCamTest, public ::testing::WithParamInterface<int32_t> {};

// The block is as large as the reported size: the picture's own bytes, then
// zeros where the size goes beyond them.
TEST_P(DataSizeQuirk, BlockIsAsLargeAsTheSizeSays) {
    std::vector<unsigned char> bytes(100);
    for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<unsigned char>(i + 1);
    SimPicture picture{"SIZE.JPG", {}, bytes.data(), 100, nullptr, 0};
    const PictureHandle handle = SimCam_AddPicture(&picture);
    const SimQuirks quirks = kSimQuirksOff.WithDataSize(GetParam());
    SimCam_SetQuirks(&quirks);

    Block image;
    ASSERT_EQ(Read(handle, DATA_IMAGE, &image), 0);
    ASSERT_EQ(image.size, static_cast<uint32_t>(GetParam()));
    EXPECT_NE(image.data(), nullptr);
    std::vector<unsigned char> expected(bytes.begin(), bytes.begin() + std::min<size_t>(100, image.size));
    expected.resize(image.size, 0);
    EXPECT_EQ(std::vector<unsigned char>(image.bytes(), image.bytes() + image.size), expected);
}

INSTANTIATE_TEST_SUITE_P(Sizes, DataSizeQuirk, ::testing::Values(0, 1, 99, 100, 101, 5000));

}  // namespace
