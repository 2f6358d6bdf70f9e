// Handles: a deleted picture's handle fails everywhere, an unknown camera is
// refused, and no handle is reused.
#include "simcam_fixture.h"

#include <vector>

namespace {

TEST_F(SimCamTest, DeletedPictureIsGoneAndItsHandleFailsEverywhere) {
    const PictureHandle gone = handles[1];
    ASSERT_EQ(DeletePicture(camera, gone), 0);
    EXPECT_EQ(SimCam_PictureCount(), static_cast<int32_t>(handles.size()) - 1);

    Outputs o;
    EXPECT_EQ(GetPictureName(camera, gone, o.name), kUnknownPicture);
    EXPECT_EQ(GetPictureInfo(camera, gone, &o.info), kUnknownPicture);
    EXPECT_EQ(ReadPictureData(camera, gone, DATA_IMAGE, &o.block, &o.size), kUnknownPicture);
    EXPECT_EQ(ReadPictureData(camera, gone, DATA_THUMBNAIL, &o.block, &o.size), kUnknownPicture);
    EXPECT_EQ(ReleasePicture(camera, gone), kUnknownPicture);
    EXPECT_EQ(DeletePicture(camera, gone), kUnknownPicture);
    EXPECT_TRUE(o == Outputs());

    const std::vector<PictureHandle> before = handles;
    ListHandles();
    std::vector<PictureHandle> expected = before;
    expected.erase(expected.begin() + 1);
    EXPECT_EQ(handles, expected);
}

TEST_F(SimCamTest, UnknownCameraHandleIsRefused) {
    for (const CameraHandle wrong : {CameraHandle{0}, camera + 1, ~camera}) {
        SCOPED_TRACE(wrong);
        Outputs o;
        EXPECT_EQ(CloseCamera(wrong), kNoCamera);
        EXPECT_EQ(ListPictures(wrong, &o.count, &o.handles), kNoCamera);
        EXPECT_EQ(GetPictureName(wrong, handles[0], o.name), kNoCamera);
        EXPECT_EQ(ReadPictureData(wrong, handles[0], DATA_IMAGE, &o.block, &o.size), kNoCamera);
        EXPECT_EQ(RegisterNotification(wrong, 1, &AnswerZero, nullptr), kNoCamera);
        EXPECT_EQ(StartCapture(wrong, &g_params), kNoCamera);
        EXPECT_TRUE(o == Outputs());
    }
    EXPECT_EQ(SimCam_RegistrationCount(1), 0);
}

TEST_F(SimCamTest, HandlesAreNeverReused) {
    const PictureHandle highest = handles.back();
    ASSERT_EQ(DeletePicture(camera, highest), 0);
    SimPicture added{"ADDED.JPG", {}, nullptr, 10, nullptr, 10};
    const PictureHandle fresh = SimCam_AddPicture(&added);
    EXPECT_GT(fresh, highest);
    SimCam_Reset();
    camera = SimCam_CameraHandle();  // the reset closed the one before
    ListHandles();
    for (const PictureHandle handle : handles) EXPECT_GT(handle, fresh);
}

}  // namespace
