// Failure injection: an armed call answers its code and does nothing else,
// and only the nth call from now fails.
#include "simcam_fixture.h"

#include <cstring>
#include <string>
#include <vector>

namespace {

struct OperationCase {
    const char* name;
    int32_t ordinal;
    int32_t (*call)(CameraHandle, PictureHandle, Outputs&);
    const char* line;  // with CAM and PIC for the handles
};

const OperationCase kOperations[] = {
    {"FindCamera", kOrdinalFindCamera,
     [](CameraHandle, PictureHandle, Outputs& o) { return FindCamera(&o.found, &o.block); }, "FindCamera()"},
    {"OpenCamera", kOrdinalOpenCamera,
     [](CameraHandle, PictureHandle, Outputs& o) { return OpenCamera(&o.camera, o.block); }, "OpenCamera()"},
    {"CloseCamera", kOrdinalCloseCamera, [](CameraHandle c, PictureHandle, Outputs&) { return CloseCamera(c); },
     "CloseCamera(CAM)"},
    {"ReadPictureData", kOrdinalReadPictureData,
     [](CameraHandle c, PictureHandle p, Outputs& o) { return ReadPictureData(c, p, 0, &o.block, &o.size); },
     "ReadPictureData(CAM, PIC, 0)"},
    {"GetPictureName", kOrdinalGetPictureName,
     [](CameraHandle c, PictureHandle p, Outputs& o) { return GetPictureName(c, p, o.name); },
     "GetPictureName(CAM, PIC)"},
    {"ReleasePicture", kOrdinalReleasePicture,
     [](CameraHandle c, PictureHandle p, Outputs&) { return ReleasePicture(c, p); }, "ReleasePicture(CAM, PIC)"},
    {"RegisterNotification", kOrdinalRegisterNotification,
     [](CameraHandle c, PictureHandle, Outputs&) { return RegisterNotification(c, 1, &AnswerZero, nullptr); },
     "RegisterNotification(CAM, 1, null)"},
    {"UnregisterNotification", kOrdinalUnregisterNotification,
     [](CameraHandle c, PictureHandle, Outputs&) { return UnregisterNotification(c, 7); },
     "UnregisterNotification(CAM, 7)"},
    {"StartCapture", kOrdinalStartCapture,
     [](CameraHandle c, PictureHandle, Outputs&) { return StartCapture(c, &g_params); },
     "StartCapture(CAM, 0, 0, 0, 1)"},
    {"DeletePicture", kOrdinalDeletePicture,
     [](CameraHandle c, PictureHandle p, Outputs&) { return DeletePicture(c, p); }, "DeletePicture(CAM, PIC)"},
    {"GetPictureInfo", kOrdinalGetPictureInfo,
     [](CameraHandle c, PictureHandle p, Outputs& o) { return GetPictureInfo(c, p, &o.info); },
     "GetPictureInfo(CAM, PIC)"},
    {"ListPictures", kOrdinalListPictures,
     [](CameraHandle c, PictureHandle, Outputs& o) { return ListPictures(c, &o.count, &o.handles); },
     "ListPictures(CAM)"},
    {"GetTransferProgress", kOrdinalGetTransferProgress,
     [](CameraHandle, PictureHandle, Outputs& o) { return GetTransferProgress(0, &o.progress); },
     "GetTransferProgress(0)"},
    {"GetCapturedPictures", kOrdinalGetCapturedPictures,
     [](CameraHandle c, PictureHandle, Outputs& o) { return GetCapturedPictures(c, &o.count, &o.handles); },
     "GetCapturedPictures(CAM)"},
    {"StartLibrary", kOrdinalStartLibrary, [](CameraHandle, PictureHandle, Outputs&) { return StartLibrary(1); },
     "StartLibrary(1)"},
    {"StopLibrary", kOrdinalStopLibrary, [](CameraHandle, PictureHandle, Outputs&) { return StopLibrary(); },
     "StopLibrary()"},
};

class ArmedFailure : public SimCamTest, public ::testing::WithParamInterface<OperationCase> {};

// An armed call answers its code, writes none of its outputs, does none of
// its work, and is logged with that code.
TEST_P(ArmedFailure, AnswersTheCodeAndDoesNothingElse) {
    const OperationCase& operation = GetParam();
    const int32_t pictures = SimCam_PictureCount();
    const int32_t starts = SimCam_LibraryStarts();
    SimCam_FailCall(operation.ordinal, 1, -1017);

    Outputs outputs;
    EXPECT_EQ(operation.call(camera, handles[0], outputs), -1017);
    EXPECT_TRUE(outputs == Outputs());
    EXPECT_EQ(SimCam_PictureCount(), pictures);
    EXPECT_EQ(SimCam_LibraryStarts(), starts);
    EXPECT_EQ(SimCam_RegistrationCount(CAMERA_EVENT_CAPTURED), 0);
    EXPECT_EQ(Log(), Expand(operation.line, camera, handles[0]) + " -> -1017\n");
}

INSTANTIATE_TEST_SUITE_P(EveryOperation, ArmedFailure, ::testing::ValuesIn(kOperations),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(SimCamTest, FailureHitsOnlyTheNthCallFromNow) {
    int32_t count = 0;
    common::UniqueTaskMem<PictureHandle> array;
    ASSERT_EQ(ListPictures(camera, &count, array.Receive()), 0);  // calls before arming do not count
    array.Reset();

    SimCam_FailCall(kOrdinalListPictures, 2, -1018);
    SimCam_FailCall(kOrdinalListPictures, 3, -1019);
    SimCam_FailCall(kOrdinalGetPictureName, 1, -1015);
    std::vector<int32_t> results;
    for (int i = 0; i < 4; ++i) {
        array.Reset();
        results.push_back(ListPictures(camera, &count, array.Receive()));
        array.Reset();
    }
    EXPECT_EQ(results, (std::vector<int32_t>{0, -1018, -1019, 0}));
    char name[64];
    EXPECT_EQ(GetPictureName(camera, handles[0], name), -1015);
    EXPECT_EQ(GetPictureName(camera, handles[0], name), 0);
}

TEST_F(SimCamTest, FailureWithCodeZeroStillSkipsTheWork) {
    SimCam_FailCall(kOrdinalFindCamera, 1, 0);
    Outputs outputs;
    EXPECT_EQ(FindCamera(&outputs.found, &outputs.block), 0);
    EXPECT_TRUE(outputs == Outputs());
}

TEST_F(SimCamTest, ResetDisarmsFailures) {
    SimCam_FailCall(kOrdinalStopLibrary, 1, -1018);
    SimCam_Reset();
    EXPECT_EQ(StopLibrary(), 0);
}

}  // namespace
