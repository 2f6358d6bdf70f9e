// Pictures a test adds: returned as given, patterns for null data, bytes
// copied, and an empty camera.
#include "simcam_fixture.h"

#include <cstring>
#include <vector>

namespace {

TEST_F(SimCamTest, AddedPictureIsReturnedAsGivenWithPatternsForNullData) {
    SimCam_ClearPictures();
    SimPicture picture{};
    picture.name = "GIVEN.TIF";
    picture.info.size = 1234;
    picture.info.attrWord0 = 1;
    picture.info.attrWord1 = 2;
    picture.info.attrWord2 = 3;
    picture.info.libraryTail[0] = 9;
    picture.imageSize = 100000;
    picture.thumbnailSize = 300;
    const PictureHandle handle = SimCam_AddPicture(&picture);
    ASSERT_NE(handle, 0u);
    EXPECT_EQ(SimCam_PictureCount(), 1);

    CameraPictureInfo info{};
    ASSERT_EQ(GetPictureInfo(camera, handle, &info), 0);
    EXPECT_EQ(std::memcmp(&info, &picture.info, sizeof info), 0);
    char name[64];
    ASSERT_EQ(GetPictureName(camera, handle, name), 0);
    EXPECT_STREQ(name, "GIVEN.TIF");

    Block image;
    ASSERT_EQ(Read(handle, DATA_IMAGE, &image), 0);
    ASSERT_EQ(image.size, 100000u);
    size_t wrong = 0;
    for (uint32_t i = 0; i < image.size; ++i) wrong += image.bytes()[i] != SimPatternByte(i);
    EXPECT_EQ(wrong, 0u);

    Block thumbnail;
    ASSERT_EQ(Read(handle, DATA_THUMBNAIL, &thumbnail), 0);
    ASSERT_EQ(thumbnail.size, 300u);
    EXPECT_EQ(thumbnail.bytes()[0], 'B');
    EXPECT_EQ(thumbnail.bytes()[1], 'M');
    EXPECT_EQ(LittleEndianWord(thumbnail.bytes() + 2), 300u);
    EXPECT_EQ(thumbnail.bytes()[6], SimPatternByte(6));
    EXPECT_EQ(thumbnail.bytes()[299], SimPatternByte(299));
}

TEST_F(SimCamTest, AddedPictureBytesAreCopiedAndEmptyDataIsAnEmptyBlock) {
    std::vector<unsigned char> bytes = {1, 2, 3, 4, 5};
    SimPicture picture{"COPY.JPG", {}, bytes.data(), 5, nullptr, 0};
    const PictureHandle handle = SimCam_AddPicture(&picture);
    bytes.assign(5, 0);  // the camera kept its own copy

    Block image;
    ASSERT_EQ(Read(handle, DATA_IMAGE, &image), 0);
    ASSERT_EQ(image.size, 5u);
    EXPECT_EQ(std::vector<unsigned char>(image.bytes(), image.bytes() + 5),
              (std::vector<unsigned char>{1, 2, 3, 4, 5}));

    Block thumbnail;
    ASSERT_EQ(Read(handle, DATA_THUMBNAIL, &thumbnail), 0);
    EXPECT_EQ(thumbnail.size, 0u);
    EXPECT_NE(thumbnail.data(), nullptr);
}

TEST_F(SimCamTest, EmptyCameraListsAZeroEntryBlock) {
    SimCam_ClearPictures();
    int32_t count = -1;
    common::UniqueTaskMem<PictureHandle> array;
    ASSERT_EQ(ListPictures(camera, &count, array.Receive()), 0);
    EXPECT_EQ(count, 0);
    ASSERT_NE(array.Get(), nullptr);
    EXPECT_TRUE(FromTaskAllocator(array.Get()));
    array.Reset();
}

}  // namespace
