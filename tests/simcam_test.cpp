// The simulated DIGITACAM.dll on its own, driven as the plug-in drives it:
// the operations by ordinal and the control interface by name, through the
// simulator's import library. Other tests build on what is checked here:
// the log's lines, failure injection, progress and capture delivery, the
// quirks, and the blocks the library hands over.
#include <gtest/gtest.h>

#include <windows.h>
#include <objbase.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <string>
#include <vector>

#include "digitacam.h"
#include "library_codes.h"
#include "simcam_control.h"

namespace {

using simcam::kNoCamera;
using simcam::kUnknownPicture;

std::string Log() { return SimCamLogText(); }

// Replaces every "CAM" and "PIC" in a log pattern with the handles.
std::string Expand(std::string text, CameraHandle camera, PictureHandle picture) {
    for (const auto& [token, value] : {std::pair<std::string, uint32_t>{"CAM", camera}, {"PIC", picture}}) {
        for (size_t at = text.find(token); at != std::string::npos; at = text.find(token, at)) {
            text.replace(at, token.size(), std::to_string(value));
        }
    }
    return text;
}

bool FromTaskAllocator(void* block) {
    IMalloc* allocator = nullptr;
    if (FAILED(CoGetMalloc(1, &allocator))) return false;
    const int owned = allocator->DidAlloc(block);
    allocator->Release();
    return owned == 1;
}

uint32_t LittleEndianWord(const void* bytes) {
    uint32_t word;
    std::memcpy(&word, bytes, sizeof word);
    return word;
}

struct BmpSize {
    int32_t width;
    int32_t height;
};

// A thumbnail block is a BMP file whose header states the block's length.
::testing::AssertionResult IsBmpFile(const void* block, uint32_t size, BmpSize* dimensions = nullptr) {
    const auto* bytes = static_cast<const unsigned char*>(block);
    if (size < 54) return ::testing::AssertionFailure() << "block of " << size << " bytes";
    if (bytes[0] != 'B' || bytes[1] != 'M') return ::testing::AssertionFailure() << "no \"BM\"";
    if (LittleEndianWord(bytes + 2) != size)
        return ::testing::AssertionFailure() << "header says " << LittleEndianWord(bytes + 2) << ", block is " << size;
    if (dimensions != nullptr) {
        std::memcpy(&dimensions->width, bytes + 18, 4);
        std::memcpy(&dimensions->height, bytes + 22, 4);
    }
    return ::testing::AssertionSuccess();
}

struct Block {
    void* data = nullptr;
    uint32_t size = 0;
    Block() = default;
    Block(const Block&) = delete;
    Block& operator=(const Block&) = delete;
    ~Block() { CoTaskMemFree(data); }
    const unsigned char* bytes() const { return static_cast<const unsigned char*>(data); }
};

class SimCamTest : public ::testing::Test {
protected:
    void SetUp() override {
        SimCam_Reset();
        camera = SimCam_CameraHandle();
        ListHandles();
        SimCam_ClearLog();
    }
    void TearDown() override {
        SimCam_WaitIdle();
        SimCam_Reset();
    }

    // The camera's handles in listing order, through ListPictures.
    void ListHandles() {
        int32_t count = -1;
        PictureHandle* array = nullptr;
        ASSERT_EQ(ListPictures(camera, &count, &array), 0);
        ASSERT_NE(array, nullptr);
        handles.assign(array, array + count);
        CoTaskMemFree(array);
    }

    int32_t Read(PictureHandle picture, int32_t selector, Block* block) {
        return ReadPictureData(camera, picture, selector, &block->data, &block->size);
    }

    CameraHandle camera = 0;
    std::vector<PictureHandle> handles;
};

// ---- the sample camera ------------------------------------------------------

TEST_F(SimCamTest, SampleCameraIsFoundOpenedAndHoldsRealPictures) {
    int32_t found = -1;
    void* device = nullptr;
    ASSERT_EQ(FindCamera(&found, &device), 0);
    EXPECT_EQ(found, 1);
    ASSERT_NE(device, nullptr);
    EXPECT_TRUE(FromTaskAllocator(device));
    CameraHandle opened = 0;
    EXPECT_EQ(OpenCamera(&opened, device), 0);
    CoTaskMemFree(device);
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
        EXPECT_TRUE(FromTaskAllocator(image.data));
        EXPECT_EQ(image.size, info.size);
        ASSERT_GT(image.size, 4u);
        EXPECT_EQ(image.bytes()[0], 0xFF);  // JPEG start and end markers
        EXPECT_EQ(image.bytes()[1], 0xD8);
        EXPECT_EQ(image.bytes()[image.size - 2], 0xFF);
        EXPECT_EQ(image.bytes()[image.size - 1], 0xD9);

        Block thumbnail;
        ASSERT_EQ(Read(handles[i], DATA_THUMBNAIL, &thumbnail), 0);
        BmpSize size{};
        EXPECT_TRUE(IsBmpFile(thumbnail.data, thumbnail.size, &size));
        EXPECT_EQ(size.width, 160);
        EXPECT_EQ(size.height, 120);
    }
}

TEST_F(SimCamTest, EveryReadHandsOverAFreshCopy) {
    Block first;
    Block second;
    ASSERT_EQ(Read(handles[0], DATA_THUMBNAIL, &first), 0);
    ASSERT_EQ(Read(handles[0], DATA_THUMBNAIL, &second), 0);
    EXPECT_NE(first.data, second.data);
    ASSERT_EQ(first.size, second.size);
    EXPECT_EQ(std::memcmp(first.data, second.data, first.size), 0);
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

// ---- the log ----------------------------------------------------------------

int32_t __cdecl AnswerSeven(int32_t, uint32_t, void*) { return 7; }

TEST_F(SimCamTest, LogHasOneLinePerCallInTheDocumentedFormat) {
    SimCam_SetProgress(1, SIM_PROGRESS_CALLING_THREAD);
    const PictureHandle picture = handles[0];
    int32_t found = 0;
    void* device = nullptr;
    CameraHandle opened = 0;
    int32_t count = 0;
    PictureHandle* array = nullptr;
    char name[64];
    CameraPictureInfo info{};
    TransferProgress progress{};
    CaptureParams params{0, 0, 0, 1};
    int user = 0;
    Block image;

    StartLibrary(1);
    FindCamera(&found, &device);
    OpenCamera(&opened, device);
    CoTaskMemFree(device);
    ListPictures(camera, &count, &array);
    CoTaskMemFree(array);
    GetPictureName(camera, picture, name);
    GetPictureInfo(camera, picture, &info);
    RegisterNotification(camera, CAMERA_EVENT_PROGRESS, &AnswerSeven, &user);
    Read(picture, DATA_IMAGE, &image);  // cancelled by the 7
    UnregisterNotification(camera, CAMERA_EVENT_PROGRESS);
    GetTransferProgress(12345, &progress);
    RegisterNotification(camera, CAMERA_EVENT_CAPTURED, &AnswerSeven, nullptr);
    StartCapture(camera, &params);
    GetCapturedPictures(camera, &count, &array);
    const PictureHandle captured = array[0];
    DeletePicture(camera, picture);
    ReleasePicture(camera, picture);
    CloseCamera(camera + 1);
    StopLibrary();

    const std::string expected = Expand(
        "StartLibrary(1) -> 0\n"
        "FindCamera() -> 0\n"
        "OpenCamera() -> 0\n"
        "ListPictures(CAM) -> 0\n"
        "GetPictureName(CAM, PIC) -> 0\n"
        "GetPictureInfo(CAM, PIC) -> 0\n"
        "RegisterNotification(CAM, 7, user) -> 0\n"
        "notify(7, 1073741825) -> 7\n"
        "ReadPictureData(CAM, PIC, 0) -> 7\n"
        "UnregisterNotification(CAM, 7) -> 0\n"
        "GetTransferProgress(12345) -> -1010\n"
        "RegisterNotification(CAM, 1, null) -> 0\n"
        "notify(1, " + std::to_string(captured) + ") -> 7\n"
        "StartCapture(CAM, 0, 0, 0, 1) -> 0\n"
        "GetCapturedPictures(CAM) -> 0\n"
        "DeletePicture(CAM, PIC) -> 0\n"
        "ReleasePicture(CAM, PIC) -> -1013\n"
        "CloseCamera(" + std::to_string(camera + 1) + ") -> -1014\n"
        "StopLibrary() -> 0\n",
        camera, picture);
    EXPECT_EQ(Log(), expected);
}

TEST_F(SimCamTest, ReadLogCutsToTheBufferAndAlwaysGivesTheWholeLength) {
    StopLibrary();
    const std::string line = "StopLibrary() -> 0\n";
    char buffer[8];
    std::memset(buffer, 'x', sizeof buffer);
    EXPECT_EQ(SimCam_ReadLog(buffer, 5), static_cast<int32_t>(line.size()));
    EXPECT_STREQ(buffer, "Stop");
    EXPECT_EQ(buffer[5], 'x');
    EXPECT_EQ(SimCam_ReadLog(buffer, 1), static_cast<int32_t>(line.size()));
    EXPECT_STREQ(buffer, "");
    EXPECT_EQ(SimCam_ReadLog(nullptr, 0), static_cast<int32_t>(line.size()));
    SimCam_ClearLog();
    EXPECT_EQ(SimCam_ReadLog(buffer, sizeof buffer), 0);
}

// ---- failure injection --------------------------------------------------------

// Every output an operation may write, preset so that a write shows.
struct Outputs {
    int32_t found = 0x5A5A5A5A;
    void* block = reinterpret_cast<void*>(0x5A5A5A5A);
    CameraHandle camera = 0x5A5A5A5A;
    uint32_t size = 0x5A5A5A5A;
    int32_t count = 0x5A5A5A5A;
    PictureHandle* handles = reinterpret_cast<PictureHandle*>(0x5A5A5A5A);
    char name[8] = {'x', 'x', 'x', 'x', 'x', 'x', 'x', 'x'};
    CameraPictureInfo info;
    TransferProgress progress{0x5A5A5A5A, 0x5A5A5A5A};
    Outputs() { std::memset(&info, 0x5A, sizeof info); }
    bool operator==(const Outputs& other) const {
        return found == other.found && block == other.block && camera == other.camera && size == other.size &&
               count == other.count && handles == other.handles && std::memcmp(name, other.name, 8) == 0 &&
               std::memcmp(&info, &other.info, sizeof info) == 0 && progress.total == other.progress.total &&
               progress.done == other.progress.done;
    }
};

int32_t __cdecl AnswerZero(int32_t, uint32_t, void*) { return 0; }

struct OperationCase {
    const char* name;
    int32_t ordinal;
    int32_t (*call)(CameraHandle, PictureHandle, Outputs&);
    const char* line;  // with CAM and PIC for the handles
};

CaptureParams g_params{0, 0, 0, 1};

const OperationCase kOperations[] = {
    {"FindCamera", kOrdinalFindCamera, [](CameraHandle, PictureHandle, Outputs& o) { return FindCamera(&o.found, &o.block); },
     "FindCamera()"},
    {"OpenCamera", kOrdinalOpenCamera, [](CameraHandle, PictureHandle, Outputs& o) { return OpenCamera(&o.camera, o.block); },
     "OpenCamera()"},
    {"CloseCamera", kOrdinalCloseCamera, [](CameraHandle c, PictureHandle, Outputs&) { return CloseCamera(c); }, "CloseCamera(CAM)"},
    {"ReadPictureData", kOrdinalReadPictureData,
     [](CameraHandle c, PictureHandle p, Outputs& o) { return ReadPictureData(c, p, 0, &o.block, &o.size); },
     "ReadPictureData(CAM, PIC, 0)"},
    {"GetPictureName", kOrdinalGetPictureName, [](CameraHandle c, PictureHandle p, Outputs& o) { return GetPictureName(c, p, o.name); },
     "GetPictureName(CAM, PIC)"},
    {"ReleasePicture", kOrdinalReleasePicture, [](CameraHandle c, PictureHandle p, Outputs&) { return ReleasePicture(c, p); },
     "ReleasePicture(CAM, PIC)"},
    {"RegisterNotification", kOrdinalRegisterNotification,
     [](CameraHandle c, PictureHandle, Outputs&) { return RegisterNotification(c, 1, &AnswerZero, nullptr); },
     "RegisterNotification(CAM, 1, null)"},
    {"UnregisterNotification", kOrdinalUnregisterNotification, [](CameraHandle c, PictureHandle, Outputs&) { return UnregisterNotification(c, 7); },
     "UnregisterNotification(CAM, 7)"},
    {"StartCapture", kOrdinalStartCapture, [](CameraHandle c, PictureHandle, Outputs&) { return StartCapture(c, &g_params); },
     "StartCapture(CAM, 0, 0, 0, 1)"},
    {"DeletePicture", kOrdinalDeletePicture, [](CameraHandle c, PictureHandle p, Outputs&) { return DeletePicture(c, p); },
     "DeletePicture(CAM, PIC)"},
    {"GetPictureInfo", kOrdinalGetPictureInfo, [](CameraHandle c, PictureHandle p, Outputs& o) { return GetPictureInfo(c, p, &o.info); },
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
    {"StartLibrary", kOrdinalStartLibrary, [](CameraHandle, PictureHandle, Outputs&) { return StartLibrary(1); }, "StartLibrary(1)"},
    {"StopLibrary", kOrdinalStopLibrary, [](CameraHandle, PictureHandle, Outputs&) { return StopLibrary(); }, "StopLibrary()"},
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
    PictureHandle* array = nullptr;
    ASSERT_EQ(ListPictures(camera, &count, &array), 0);  // calls before arming do not count
    CoTaskMemFree(array);

    SimCam_FailCall(kOrdinalListPictures, 2, -1018);
    SimCam_FailCall(kOrdinalListPictures, 3, -1019);
    SimCam_FailCall(kOrdinalGetPictureName, 1, -1015);
    std::vector<int32_t> results;
    for (int i = 0; i < 4; ++i) {
        array = nullptr;
        results.push_back(ListPictures(camera, &count, &array));
        CoTaskMemFree(array);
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

// ---- handles ------------------------------------------------------------------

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
    ListHandles();
    for (const PictureHandle handle : handles) EXPECT_GT(handle, fresh);
}

// ---- pictures added by the caller -------------------------------------------------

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
    EXPECT_NE(thumbnail.data, nullptr);
}

TEST_F(SimCamTest, EmptyCameraListsAZeroEntryBlock) {
    SimCam_ClearPictures();
    int32_t count = -1;
    PictureHandle* array = nullptr;
    ASSERT_EQ(ListPictures(camera, &count, &array), 0);
    EXPECT_EQ(count, 0);
    ASSERT_NE(array, nullptr);
    EXPECT_TRUE(FromTaskAllocator(array));
    CoTaskMemFree(array);
}

// ---- progress -------------------------------------------------------------------

struct ProgressRecord {
    DWORD thread = 0;
    int32_t cancelAtStep = 0;  // 0: never
    int32_t cancelCode = 0;
    std::vector<uint32_t> tokens;
    std::vector<TransferProgress> seen;
    std::vector<DWORD> threads;
    std::vector<int32_t> queries;
};

int32_t __cdecl RecordProgress(int32_t kind, uint32_t event, void* user) {
    auto* record = static_cast<ProgressRecord*>(user);
    if (kind != CAMERA_EVENT_PROGRESS) return -1;
    TransferProgress progress{};
    record->queries.push_back(GetTransferProgress(event, &progress));
    record->tokens.push_back(event);
    record->seen.push_back(progress);
    record->threads.push_back(GetCurrentThreadId());
    if (record->cancelAtStep == static_cast<int32_t>(record->seen.size())) return record->cancelCode;
    return 0;
}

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
                         ::testing::Values(SIM_PROGRESS_CALLING_THREAD, SIM_PROGRESS_OWN_THREAD),
                         [](const auto& info) {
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
    EXPECT_NE(image.data, nullptr);
    ASSERT_EQ(record.seen.size(), 2u);
    EXPECT_EQ(record.seen[1].total, 0u);
    EXPECT_EQ(record.seen[1].done, 0u);
}

// ---- notifications and captures ------------------------------------------------------

struct CaptureRecord {
    std::atomic<int> calls{0};
    std::atomic<DWORD> thread{0};
    std::atomic<uint32_t> event{0};
};

int32_t __cdecl RecordCapture(int32_t kind, uint32_t event, void* user) {
    auto* record = static_cast<CaptureRecord*>(user);
    if (kind != CAMERA_EVENT_CAPTURED) return -1;
    record->event = event;
    record->thread = GetCurrentThreadId();
    ++record->calls;
    return 0;
}

TEST_F(SimCamTest, CaptureAddsTheNextSamplePictureAndReportsIt) {
    CaptureRecord record;
    ASSERT_EQ(RegisterNotification(camera, CAMERA_EVENT_CAPTURED, &RecordCapture, &record), 0);
    CaptureParams params{0, 0, 0, 1};
    ASSERT_EQ(StartCapture(camera, &params), 0);
    EXPECT_EQ(record.calls, 1);  // delivered inside StartCapture
    EXPECT_EQ(record.thread, GetCurrentThreadId());

    int32_t count = 0;
    PictureHandle* array = nullptr;
    ASSERT_EQ(GetCapturedPictures(camera, &count, &array), 0);
    EXPECT_EQ(count, 1);
    ASSERT_NE(array, nullptr);
    const PictureHandle picture = array[0];
    EXPECT_EQ(record.event, picture);
    EXPECT_GT(picture, handles.back());
    EXPECT_EQ(SimCam_PictureCount(), static_cast<int32_t>(handles.size()) + 1);

    char name[64];
    ASSERT_EQ(GetPictureName(camera, picture, name), 0);
    EXPECT_EQ(name, "PICT000" + std::to_string(handles.size() + 1) + ".JPG");
    Block image;
    ASSERT_EQ(Read(picture, DATA_IMAGE, &image), 0);
    ASSERT_GT(image.size, 2u);
    EXPECT_EQ(image.bytes()[0], 0xFF);
    EXPECT_EQ(image.bytes()[1], 0xD8);

    // The array stays the library's: the next call hands over the same one.
    PictureHandle* again = nullptr;
    ASSERT_EQ(GetCapturedPictures(camera, &count, &again), 0);
    EXPECT_EQ(again, array);
}

TEST_F(SimCamTest, CapturedNotificationFromOwnThreadAfterTheDelay) {
    SimCam_SetCaptureDelivery(SIM_CAPTURE_OWN_THREAD, 20);
    CaptureRecord record;
    ASSERT_EQ(RegisterNotification(camera, CAMERA_EVENT_CAPTURED, &RecordCapture, &record), 0);
    ASSERT_EQ(StartCapture(camera, &g_params), 0);
    SimCam_WaitIdle();
    EXPECT_EQ(record.calls, 1);
    EXPECT_NE(record.thread, GetCurrentThreadId());
    EXPECT_NE(Log().find("notify(1, " + std::to_string(record.event) + ") -> 0\n"), std::string::npos);
}

TEST_F(SimCamTest, CaptureThatNeverCompletesStillHoldsThePicture) {
    SimCam_SetCaptureDelivery(SIM_CAPTURE_NEVER, 0);
    CaptureRecord record;
    ASSERT_EQ(RegisterNotification(camera, CAMERA_EVENT_CAPTURED, &RecordCapture, &record), 0);
    ASSERT_EQ(StartCapture(camera, &g_params), 0);
    SimCam_WaitIdle();
    EXPECT_EQ(record.calls, 0);
    int32_t count = 0;
    PictureHandle* array = nullptr;
    ASSERT_EQ(GetCapturedPictures(camera, &count, &array), 0);
    EXPECT_EQ(count, 1);
    EXPECT_EQ(SimCam_PictureCount(), static_cast<int32_t>(handles.size()) + 1);
}

TEST_F(SimCamTest, ResetCancelsADeliveryStillWaitingOutItsDelay) {
    SimCam_SetCaptureDelivery(SIM_CAPTURE_OWN_THREAD, 600000);
    CaptureRecord record;
    ASSERT_EQ(RegisterNotification(camera, CAMERA_EVENT_CAPTURED, &RecordCapture, &record), 0);
    ASSERT_EQ(StartCapture(camera, &g_params), 0);
    SimCam_Reset();
    SimCam_WaitIdle();  // returns at once rather than after ten minutes
    EXPECT_EQ(record.calls, 0);
}

TEST_F(SimCamTest, SendCapturedDeliversFromAThreadOnlyWhenRegistered) {
    SimCam_SendCaptured(0);
    SimCam_WaitIdle();
    EXPECT_EQ(Log(), "");

    CaptureRecord record;
    ASSERT_EQ(RegisterNotification(camera, CAMERA_EVENT_CAPTURED, &RecordCapture, &record), 0);
    SimCam_SendCaptured(10);
    SimCam_WaitIdle();
    EXPECT_EQ(record.calls, 1);
    EXPECT_NE(record.thread, GetCurrentThreadId());
    EXPECT_EQ(record.event, 0u);  // no capture yet
}

TEST_F(SimCamTest, OneRegistrationPerKindTheLatestWins) {
    CaptureRecord first;
    CaptureRecord second;
    ASSERT_EQ(RegisterNotification(camera, CAMERA_EVENT_CAPTURED, &RecordCapture, &first), 0);
    ASSERT_EQ(RegisterNotification(camera, CAMERA_EVENT_CAPTURED, &RecordCapture, &second), 0);
    EXPECT_EQ(SimCam_RegistrationCount(CAMERA_EVENT_CAPTURED), 1);
    EXPECT_EQ(SimCam_RegistrationCount(CAMERA_EVENT_PROGRESS), 0);
    ASSERT_EQ(StartCapture(camera, &g_params), 0);
    EXPECT_EQ(first.calls, 0);
    EXPECT_EQ(second.calls, 1);

    ASSERT_EQ(UnregisterNotification(camera, CAMERA_EVENT_CAPTURED), 0);
    EXPECT_EQ(SimCam_RegistrationCount(CAMERA_EVENT_CAPTURED), 0);
    ASSERT_EQ(StartCapture(camera, &g_params), 0);
    EXPECT_EQ(second.calls, 1);
    EXPECT_EQ(UnregisterNotification(camera, CAMERA_EVENT_CAPTURED), 0);  // removing none is fine
}

// A callback may call back into the library on the delivering thread; no
// lock of the simulator is held while it runs.
int32_t __cdecl ListFromCallback(int32_t, uint32_t, void* user) {
    int32_t count = 0;
    PictureHandle* array = nullptr;
    const int32_t result = ListPictures(SimCam_CameraHandle(), &count, &array);
    CoTaskMemFree(array);
    *static_cast<int32_t*>(user) = result == 0 ? count : -1;
    return 0;
}

TEST_F(SimCamTest, CallbackMayCallIntoTheLibraryOnEveryThread) {
    for (const int32_t delivery : {SIM_CAPTURE_INSIDE_START, SIM_CAPTURE_OWN_THREAD}) {
        SimCam_SetCaptureDelivery(delivery, 0);
        int32_t seen = -2;
        ASSERT_EQ(RegisterNotification(camera, CAMERA_EVENT_CAPTURED, &ListFromCallback, &seen), 0);
        ASSERT_EQ(StartCapture(camera, &g_params), 0);
        SimCam_WaitIdle();
        EXPECT_EQ(seen, SimCam_PictureCount());
    }
}

// ---- quirks --------------------------------------------------------------------

SimQuirks QuirksOff() { return {INT32_MIN, 0, -1, -1, -1, INT32_MIN, 0, -1}; }

TEST_F(SimCamTest, ListQuirksReportTheCountAndArrayAsked) {
    SimQuirks quirks = QuirksOff();
    quirks.listCountOverride = -1;
    SimCam_SetQuirks(&quirks);
    int32_t count = 0;
    PictureHandle* array = nullptr;
    ASSERT_EQ(ListPictures(camera, &count, &array), 0);
    EXPECT_EQ(count, -1);
    EXPECT_NE(array, nullptr);
    CoTaskMemFree(array);

    // A count beyond the pictures comes with an array as long as it says.
    quirks.listCountOverride = static_cast<int32_t>(handles.size()) + 3;
    SimCam_SetQuirks(&quirks);
    ASSERT_EQ(ListPictures(camera, &count, &array), 0);
    ASSERT_EQ(count, quirks.listCountOverride);
    std::vector<PictureHandle> expected = handles;
    expected.resize(static_cast<size_t>(count), 0);
    EXPECT_EQ(std::vector<PictureHandle>(array, array + count), expected);
    CoTaskMemFree(array);

    quirks.listCountOverride = INT32_MIN;
    quirks.listNullArray = 1;
    SimCam_SetQuirks(&quirks);
    array = reinterpret_cast<PictureHandle*>(0x5A5A5A5A);
    ASSERT_EQ(ListPictures(camera, &count, &array), 0);
    EXPECT_EQ(count, static_cast<int32_t>(handles.size()));
    EXPECT_EQ(array, nullptr);

    SimCam_SetQuirks(nullptr);
    ASSERT_EQ(ListPictures(camera, &count, &array), 0);
    EXPECT_NE(array, nullptr);
    CoTaskMemFree(array);
}

class NameLengthQuirk : public SimCamTest, public ::testing::WithParamInterface<int32_t> {};

TEST_P(NameLengthQuirk, WritesThatManyBytesAndNoTerminator) {
    SimQuirks quirks = QuirksOff();
    quirks.nameLength = GetParam();
    SimCam_SetQuirks(&quirks);
    std::vector<char> buffer(400, 'x');
    ASSERT_EQ(GetPictureName(camera, handles[0], buffer.data()), 0);
    const size_t length = static_cast<size_t>(GetParam());
    EXPECT_EQ(std::string(buffer.data(), length), std::string(length, 'n'));
    EXPECT_EQ(buffer[length], 'x');
}

INSTANTIATE_TEST_SUITE_P(Lengths, NameLengthQuirk, ::testing::Values(0, 1, 51, 52, 256, 300));

TEST_F(SimCamTest, ProgressQuirksReplaceWhatIsReported) {
    SimQuirks quirks = QuirksOff();
    quirks.progressTotalOverride = 0;
    quirks.progressDoneOverride = 7;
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
    SimQuirks quirks = QuirksOff();
    quirks.capturedCountOverride = 0;
    quirks.capturedNullArray = 1;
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
    SimQuirks quirks = QuirksOff();
    quirks.dataSizeOverride = GetParam();
    SimCam_SetQuirks(&quirks);

    Block image;
    ASSERT_EQ(Read(handle, DATA_IMAGE, &image), 0);
    ASSERT_EQ(image.size, static_cast<uint32_t>(GetParam()));
    EXPECT_NE(image.data, nullptr);
    std::vector<unsigned char> expected(bytes.begin(), bytes.begin() + std::min<size_t>(100, image.size));
    expected.resize(image.size, 0);
    EXPECT_EQ(std::vector<unsigned char>(image.bytes(), image.bytes() + image.size), expected);
}

INSTANTIATE_TEST_SUITE_P(Sizes, DataSizeQuirk, ::testing::Values(0, 1, 99, 100, 101, 5000));

}  // namespace
