// The sample camera the simulator starts as: found, opened, holding real
// pictures, and every read a fresh copy.
#include "simcam_fixture.h"

#include <cstring>
#include <string>

namespace {

TEST_F(SimCamTest, SampleCameraIsFoundOpenedAndHoldsRealPictures) {
    int32_t found = -1;
    common::UniqueTaskMem<void> device;
    ASSERT_EQ(FindCamera(&found, device.Receive()), 0);
    EXPECT_EQ(found, 1);
    ASSERT_NE(device.Get(), nullptr);
    EXPECT_TRUE(FromTaskAllocator(device.Get()));
    CameraHandle opened = 0;
    EXPECT_EQ(OpenCamera(&opened, device.Get()), 0);
    device.Reset();
    EXPECT_EQ(opened, SimCam_CameraHandle());

    ASSERT_GE(handles.size(), 2u);
    EXPECT_EQ(static_cast<int32_t>(handles.size()), SimCam_PictureCount());
    for (size_t i = 0; i < handles.size(); ++i) {
        SCOPED_TRACE(i);
        char name[64];
        ASSERT_EQ(GetPictureName(camera, handles[i], name), 0);
        EXPECT_EQ(name, "PICT000" + std::to_string(i + 1) + ".JPG");

        CameraPictureInfo info{};
        ASSERT_EQ(GetPictureInfo(camera, handles[i], &info), 0);
        EXPECT_GE(info.time.wYear, 2000);

        Block image;
        ASSERT_EQ(Read(handles[i], DATA_IMAGE, &image), 0);
        EXPECT_TRUE(FromTaskAllocator(image.data()));
        EXPECT_EQ(image.size, info.size);
        ASSERT_GT(image.size, 4u);
        EXPECT_EQ(image.bytes()[0], 0xFF);  // JPEG start and end markers
        EXPECT_EQ(image.bytes()[1], 0xD8);
        EXPECT_EQ(image.bytes()[image.size - 2], 0xFF);
        EXPECT_EQ(image.bytes()[image.size - 1], 0xD9);

        Block thumbnail;
        ASSERT_EQ(Read(handles[i], DATA_THUMBNAIL, &thumbnail), 0);
        BmpSize size{};
        EXPECT_TRUE(IsBmpFile(thumbnail.data(), thumbnail.size, &size));
        EXPECT_EQ(size.width, 160);
        EXPECT_EQ(size.height, 120);
    }
}

TEST_F(SimCamTest, EveryReadHandsOverAFreshCopy) {
    Block first;
    Block second;
    ASSERT_EQ(Read(handles[0], DATA_THUMBNAIL, &first), 0);
    ASSERT_EQ(Read(handles[0], DATA_THUMBNAIL, &second), 0);
    EXPECT_NE(first.data(), second.data());
    ASSERT_EQ(first.size, second.size);
    EXPECT_EQ(std::memcmp(first.data(), second.data(), first.size), 0);
}

TEST_F(SimCamTest, CameraNotFoundWritesFoundOnlyAndCannotBeOpened) {
    SimCam_SetCameraFound(0);
    int32_t found = -1;
    void* const untouched = reinterpret_cast<void*>(0x5A5A5A5A);
    void* device = untouched;
    EXPECT_EQ(FindCamera(&found, &device), 0);
    EXPECT_EQ(found, 0);
    EXPECT_EQ(device, untouched);

    CameraHandle opened = 7;
    EXPECT_NE(OpenCamera(&opened, nullptr), 0);
    EXPECT_EQ(opened, 7u);
}

TEST_F(SimCamTest, LibraryStartsCountStartsMinusStops) {
    EXPECT_EQ(StartLibrary(1), 0);
    EXPECT_EQ(StartLibrary(1), 0);
    EXPECT_EQ(StopLibrary(), 0);
    EXPECT_EQ(SimCam_LibraryStarts(), 1);
    SimCam_Reset();
    EXPECT_EQ(SimCam_LibraryStarts(), 0);
}

}  // namespace
