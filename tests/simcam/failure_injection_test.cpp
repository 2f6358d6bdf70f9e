// Failure injection: an armed call answers its code and does nothing else,
// and only the nth call from now fails.
#include "simcam_fixture.h"

#include <algorithm>
#include <cstring>
#include <ostream>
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

// ---- Lies (SimCam_ArmAction) ----------------------------------------------------

size_t TaskBlockSize(const void* block) {
    common::UniqueCom<IMalloc> allocator;
    if (FAILED(CoGetMalloc(1, allocator.Receive()))) return 0;
    return allocator->GetSize(const_cast<void*>(block));
}

// A read that lies: its block and size word against the picture's own.
struct ReadLie {
    const char* what;
    int32_t action;
    int32_t arg;
    int64_t sizeBy;   // the size word, against the picture's info size
    int64_t blockBy;  // the block's allocated size, against it
};
std::ostream& operator<<(std::ostream& os, const ReadLie& row) { return os << row.what; }

class ReadLieTest : public SimCamTest, public ::testing::WithParamInterface<ReadLie> {};

TEST_P(ReadLieTest, TheBlockAndItsSizeWordAreAsTheActionSays) {
    CameraPictureInfo info{};
    ASSERT_EQ(GetPictureInfo(camera, handles[0], &info), 0);
    Block truth;
    ASSERT_EQ(Read(handles[0], DATA_IMAGE, &truth), 0);
    ASSERT_EQ(truth.size, info.size);

    SimCam_ArmAction(kOrdinalReadPictureData, 2, GetParam().action, GetParam().arg);
    Block honest;
    ASSERT_EQ(Read(handles[0], DATA_IMAGE, &honest), 0);
    EXPECT_EQ(honest.size, info.size) << "only the nth call lies";
    Block lie;
    ASSERT_EQ(Read(handles[0], DATA_IMAGE, &lie), 0);
    EXPECT_EQ(lie.size, info.size + GetParam().sizeBy);
    ASSERT_TRUE(FromTaskAllocator(lie.data()));
    EXPECT_EQ(TaskBlockSize(lie.data()), info.size + GetParam().blockBy);
    const size_t common = std::min<size_t>(info.size, TaskBlockSize(lie.data()));
    EXPECT_EQ(std::memcmp(lie.data(), truth.data(), common), 0);
    for (size_t i = common; i < TaskBlockSize(lie.data()); ++i)
        ASSERT_EQ(lie.bytes()[i], SimPatternByte(static_cast<uint32_t>(i))) << "byte " << i;
}

INSTANTIATE_TEST_SUITE_P(Actions, ReadLieTest,
                         ::testing::Values(ReadLie{"size beyond block", SIM_ACTION_SIZE_BEYOND_BLOCK, 16, 16, 0},
                                           ReadLie{"block larger", SIM_ACTION_BLOCK_LARGER, 104, 104, 104},
                                           ReadLie{"block smaller", SIM_ACTION_BLOCK_SMALLER, 10, -10, -10}),
                         [](const ::testing::TestParamInfo<ReadLie>& info) {
                             std::string name = info.param.what;
                             for (char& c : name)
                                 if (c == ' ') c = '_';
                             return name;
                         });

TEST_F(SimCamTest, ASmallerBlockThanThePictureStopsAtAnEmptyOne) {
    SimCam_ArmAction(kOrdinalReadPictureData, 1, SIM_ACTION_BLOCK_SMALLER, INT32_MAX);
    Block lie;
    ASSERT_EQ(Read(handles[0], DATA_IMAGE, &lie), 0);
    EXPECT_EQ(lie.size, 0u);
    EXPECT_TRUE(FromTaskAllocator(lie.data()));
}

// The count told is beyond the array's block whatever count the listing
// reported: under a count override below the camera's pictures the array
// still holds them all, so "reported plus ARG" could lie within it.
class CountBeyondArrayTest : public SimCamTest, public ::testing::WithParamInterface<int32_t> {};

TEST_P(CountBeyondArrayTest, RunsPastTheRealArray) {
    const SimQuirks quirks = kSimQuirksOff.WithListCount(GetParam());
    SimCam_SetQuirks(&quirks);
    SimCam_ArmAction(kOrdinalListPictures, 1, SIM_ACTION_COUNT_BEYOND_ARRAY, 1);
    int32_t count = 0;
    common::UniqueTaskMem<PictureHandle> array;
    ASSERT_EQ(ListPictures(camera, &count, array.Receive()), 0);
    const size_t entries = std::max<size_t>(handles.size(), GetParam() > 0 ? static_cast<size_t>(GetParam()) : 0);
    EXPECT_EQ(TaskBlockSize(array.Get()), std::max<size_t>(entries * sizeof(PictureHandle), 1));
    EXPECT_EQ(count, static_cast<int32_t>(entries) + 1);
    EXPECT_EQ(std::vector<PictureHandle>(array.Get(), array.Get() + handles.size()), handles);
}

// No override, none below the pictures, one and more above them.
INSTANTIATE_TEST_SUITE_P(ListCounts, CountBeyondArrayTest,
                         ::testing::Values(kSimQuirksOff.listCountOverride, -1, 0, 1, 9));

TEST_F(SimCamTest, ACountBeyondTheArrayKeepsTheRealArray) {
    SimCam_ArmAction(kOrdinalListPictures, 1, SIM_ACTION_COUNT_BEYOND_ARRAY, 65536);
    int32_t count = 0;
    common::UniqueTaskMem<PictureHandle> array;
    ASSERT_EQ(ListPictures(camera, &count, array.Receive()), 0);
    EXPECT_EQ(count, static_cast<int32_t>(handles.size()) + 65536);
    EXPECT_EQ(TaskBlockSize(array.Get()), handles.size() * sizeof(PictureHandle));
    EXPECT_EQ(std::vector<PictureHandle>(array.Get(), array.Get() + handles.size()), handles);
}

TEST_F(SimCamTest, ArrayAgainHandsOverTheLastListingsArrayWithTheCountGiven) {
    int32_t count = 0;
    common::UniqueTaskMem<PictureHandle> first;
    ASSERT_EQ(ListPictures(camera, &count, first.Receive()), 0);
    SimCam_ArmAction(kOrdinalListPictures, 1, SIM_ACTION_ARRAY_AGAIN, -1);
    PictureHandle* again = nullptr;
    ASSERT_EQ(ListPictures(camera, &count, &again), 0);
    EXPECT_EQ(again, first.Get());
    EXPECT_EQ(count, -1);
}

TEST_F(SimCamTest, AnActionArmsNothingOnAnotherOperation) {
    SimCam_ArmAction(kOrdinalGetPictureInfo, 1, SIM_ACTION_BLOCK_LARGER, 1);
    SimCam_ArmAction(kOrdinalListPictures, 1, SIM_ACTION_BLOCK_LARGER, 1);
    SimCam_ArmAction(kOrdinalReadPictureData, 1, SIM_ACTION_NONE, 1);
    CameraPictureInfo info{};
    EXPECT_EQ(GetPictureInfo(camera, handles[0], &info), 0);
    int32_t count = 0;
    common::UniqueTaskMem<PictureHandle> array;
    ASSERT_EQ(ListPictures(camera, &count, array.Receive()), 0);
    EXPECT_EQ(count, static_cast<int32_t>(handles.size()));
    Block block;
    ASSERT_EQ(Read(handles[0], DATA_IMAGE, &block), 0);
    EXPECT_EQ(block.size, info.size);
}

TEST_F(SimCamTest, AFailedCallTellsNoLie) {
    SimCam_ArmAction(kOrdinalReadPictureData, 1, SIM_ACTION_SIZE_BEYOND_BLOCK, 16);
    Block block;
    EXPECT_EQ(Read(0xBAD, DATA_IMAGE, &block), simcam::kUnknownPicture);
    EXPECT_EQ(block.data(), nullptr);
}

// ---- Faults inside a read ------------------------------------------------------

// A read of a 4,000-byte picture in four steps, cut short by its action.
struct ReadFault {
    const char* what;
    int32_t action;
    int32_t arg;
    std::vector<uint32_t> reported;  // the `done` of each progress report
};
std::ostream& operator<<(std::ostream& os, const ReadFault& row) { return os << row.what; }

class ReadFaultTest : public SimCamTest, public ::testing::WithParamInterface<ReadFault> {};

TEST_P(ReadFaultTest, ReportsTheStepsBeforeItAndAnswersTheCodeWithNoBlock) {
    SimPicture added{"FAULT.JPG", {}, nullptr, 4000, nullptr, 0};
    const PictureHandle picture = SimCam_AddPicture(&added);
    SimCam_SetProgress(4, SIM_PROGRESS_CALLING_THREAD);
    ProgressRecord record;
    ASSERT_EQ(RegisterNotification(camera, CAMERA_EVENT_PROGRESS, &RecordProgress, &record), 0);
    SimCam_ArmFault(kOrdinalReadPictureData, 1, GetParam().action, GetParam().arg, -1014);
    SimCam_ClearLog();

    Outputs outputs;
    EXPECT_EQ(ReadPictureData(camera, picture, DATA_IMAGE, &outputs.block, &outputs.size), -1014);
    EXPECT_TRUE(outputs == Outputs());
    std::vector<uint32_t> done;
    for (const TransferProgress& seen : record.seen) {
        EXPECT_EQ(seen.total, 4000u);
        done.push_back(seen.done);
    }
    EXPECT_EQ(done, GetParam().reported);
    EXPECT_NE(Log().find(Expand("ReadPictureData(CAM, PIC, 0) -> -1014\n", camera, picture)), std::string::npos);
    Block next;
    ASSERT_EQ(Read(picture, DATA_IMAGE, &next), 0) << "only the armed call fails";
    EXPECT_EQ(next.size, 4000u);
}

INSTANTIATE_TEST_SUITE_P(
    Faults, ReadFaultTest,
    ::testing::Values(ReadFault{"halfway", SIM_ACTION_FAIL_AFTER_BYTES, 2000, {1000, 2000}},
                      ReadFault{"between two steps", SIM_ACTION_FAIL_AFTER_BYTES, 2500, {1000, 2000}},
                      ReadFault{"before the first byte", SIM_ACTION_FAIL_AFTER_BYTES, 0, {}},
                      ReadFault{"after the last byte", SIM_ACTION_FAIL_AFTER_BYTES, 9999, {1000, 2000, 3000, 4000}},
                      ReadFault{"after one step", SIM_ACTION_FAIL_AFTER_STEPS, 1, {1000}},
                      ReadFault{"before any step", SIM_ACTION_FAIL_AFTER_STEPS, 0, {}},
                      ReadFault{
                          "after more steps than there are", SIM_ACTION_FAIL_AFTER_STEPS, 9, {1000, 2000, 3000, 4000}}),
    [](const ::testing::TestParamInfo<ReadFault>& info) {
        std::string name = info.param.what;
        for (char& c : name)
            if (c == ' ') c = '_';
        return name;
    });

TEST_F(SimCamTest, AFailingActionArmedWithoutACodeAnswersTheGeneralFailure) {
    SimCam_ArmAction(kOrdinalReadPictureData, 1, SIM_ACTION_FAIL_AFTER_STEPS, 1);
    Block block;
    EXPECT_EQ(Read(handles[0], DATA_IMAGE, &block), kGeneralFailure);
    EXPECT_EQ(block.data(), nullptr);
}

// The read returns first; its reports follow from a thread of the simulator.
TEST_F(SimCamTest, NotifyAfterReturnDeliversThatReadsReportsLate) {
    SimCam_SetProgress(2, SIM_PROGRESS_CALLING_THREAD);
    ProgressRecord record;
    ASSERT_EQ(RegisterNotification(camera, CAMERA_EVENT_PROGRESS, &RecordProgress, &record), 0);
    SimCam_ArmAction(kOrdinalReadPictureData, 1, SIM_ACTION_NOTIFY_AFTER_RETURN, 1);
    SimCam_ClearLog();
    Block block;
    ASSERT_EQ(Read(handles[0], DATA_IMAGE, &block), 0);
    SimCam_WaitIdle();
    ASSERT_EQ(record.seen.size(), 2u);
    for (const DWORD thread : record.threads) EXPECT_NE(thread, GetCurrentThreadId());
    EXPECT_EQ(Log().rfind(Expand("ReadPictureData(CAM, PIC, 0) -> 0\n", camera, handles[0]), 0), 0u);

    Block next;  // the next read reports on the calling thread again
    ASSERT_EQ(Read(handles[0], DATA_IMAGE, &next), 0);
    ASSERT_EQ(record.threads.size(), 4u);
    EXPECT_EQ(record.threads.back(), GetCurrentThreadId());
}

// A hang holds the call up and then lets it do its work, on any operation.
TEST_F(SimCamTest, AHangWaitsAndThenDoesTheWork) {
    SimCam_ArmAction(kOrdinalGetPictureInfo, 1, SIM_ACTION_HANG, 200);
    const DWORD start = GetTickCount();
    CameraPictureInfo info{};
    EXPECT_EQ(GetPictureInfo(camera, handles[0], &info), 0);
    EXPECT_GE(GetTickCount() - start, 150u);
    EXPECT_NE(info.size, 0u);
}

TEST_F(SimCamTest, ResetDisarmsFailures) {
    SimCam_FailCall(kOrdinalStopLibrary, 1, -1018);
    SimCam_Reset();
    EXPECT_EQ(StopLibrary(), 0);
}

}  // namespace
