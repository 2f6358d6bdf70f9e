// DCP_GetFile through the loaded module and the simulated camera: the
// picture's bytes into the host's buffer, and the library's progress passed on
// to the host's ProgressFn as a percentage.
#include <gtest/gtest.h>

#include <objbase.h>

#include <climits>
#include <cstring>
#include <mutex>

#include "camera_fixture.h"
#include "malloc_spy.h"

namespace {

constexpr uint32_t kUser = 0xC0FFEE;
constexpr uint8_t kSentinel = 0xEE;
// Bytes past the picture's end that must stay as the host left them.
constexpr size_t kGuard = 64;

struct Report {
    uint32_t user;
    uint32_t percent;
    uint32_t fullScale;
    DWORD thread;
};

// What the host's progress function saw; it may run on the library's thread.
std::mutex g_lock;
std::vector<Report> g_reports;
int32_t g_answer = 0;

int32_t __stdcall RecordProgress(uint32_t user, uint32_t percent, uint32_t fullScale) {
    std::lock_guard<std::mutex> guard(g_lock);
    g_reports.push_back({user, percent, fullScale, GetCurrentThreadId()});
    return g_answer;
}

std::vector<Report> Reports() {
    std::lock_guard<std::mutex> guard(g_lock);
    return g_reports;
}

class TransferTest : public CameraFixture {
protected:
    void SetUp() override {
        CameraFixture::SetUp();
        std::lock_guard<std::mutex> guard(g_lock);
        g_reports.clear();
        g_answer = 0;
    }

    // A host buffer for picture `index`, filled with the sentinel, with a guard.
    std::vector<uint8_t> BufferFor(int32_t index) const {
        return std::vector<uint8_t>(pictures[static_cast<size_t>(index) - 1].image.size() + kGuard, kSentinel);
    }

    DCP_FileTransfer TransferInto(std::vector<uint8_t>& buffer, ProgressFn progress = &RecordProgress) const {
        return DCP_FileTransfer{0, buffer.data(), progress, kUser};
    }

    static bool Untouched(const uint8_t* bytes, size_t size) {
        for (size_t i = 0; i < size; ++i)
            if (bytes[i] != kSentinel) return false;
        return true;
    }

    // The results the library got back from the plug-in's callback, in order.
    static std::vector<std::string> NotifyResults() {
        std::vector<std::string> results;
        for (const std::string& line : Log())
            if (line.compare(0, 9, "notify(7,") == 0) results.push_back(line.substr(line.find("->") + 3));
        return results;
    }
};

struct DeliveryCase {
    int32_t delivery;
    const char* name;
};

void PrintTo(const DeliveryCase& c, std::ostream* os) { *os << c.name; }

class DeliveryTest : public TransferTest, public ::testing::WithParamInterface<DeliveryCase> {};

TEST_P(DeliveryTest, ThePictureArrivesWholeWithARisingSequenceOfReports) {
    ASSERT_NO_FATAL_FAILURE(ConnectAndList());
    SimCam_SetProgress(5, GetParam().delivery);
    std::vector<uint8_t> buffer = BufferFor(2);
    const DCP_FileTransfer transfer = TransferInto(buffer);

    ASSERT_EQ(plugin.GetFile(connection, 2, &transfer), DCP_OK);

    const std::vector<uint8_t>& image = pictures[1].image;
    EXPECT_EQ(std::memcmp(buffer.data(), image.data(), image.size()), 0);
    EXPECT_TRUE(Untouched(buffer.data() + image.size(), kGuard)) << "copied more than the picture's size";

    const std::vector<Report> reports = Reports();
    ASSERT_EQ(reports.size(), 5u) << "one report per notification, and none of the plug-in's own";
    for (size_t i = 0; i < reports.size(); ++i) {
        EXPECT_EQ(reports[i].user, kUser);
        EXPECT_EQ(reports[i].fullScale, 100u);
        EXPECT_LE(reports[i].percent, 100u);
        if (i > 0) {
            EXPECT_GT(reports[i].percent, reports[i - 1].percent);
        }
        if (GetParam().delivery == SIM_PROGRESS_OWN_THREAD) {
            EXPECT_NE(reports[i].thread, GetCurrentThreadId());
        } else {
            EXPECT_EQ(reports[i].thread, GetCurrentThreadId());
        }
    }

    const std::vector<std::string> log = Log();
    ASSERT_GE(log.size(), 4u);
    EXPECT_EQ(log[0], Call("GetPictureInfo", {camera, handles[1]}, 0)) << "the size to hold the read against";
    EXPECT_EQ(log[1].rfind("RegisterNotification(" + std::to_string(camera) + ", 7, ", 0), 0u) << log[1];
    EXPECT_EQ(log[1].substr(log[1].size() - 5), " -> 0");
    EXPECT_TRUE(Logged(Call("ReadPictureData", {camera, handles[1], DATA_IMAGE}, 0)));
    EXPECT_EQ(log.back(), Call("UnregisterNotification", {camera, CAMERA_EVENT_PROGRESS}, 0));
    EXPECT_EQ(NotifyResults(), std::vector<std::string>(5, "0"));
    EXPECT_EQ(SimCam_RegistrationCount(CAMERA_EVENT_PROGRESS), 0);
}

INSTANTIATE_TEST_SUITE_P(Delivery, DeliveryTest,
                         ::testing::Values(DeliveryCase{SIM_PROGRESS_CALLING_THREAD, "CallingThread"},
                                           DeliveryCase{SIM_PROGRESS_OWN_THREAD, "LibraryThread"}));

struct PercentCase {
    int32_t total;
    int32_t done;
    uint32_t percent;
};

void PrintTo(const PercentCase& c, std::ostream* os) { *os << c.done << " of " << c.total; }

class PercentTest : public TransferTest, public ::testing::WithParamInterface<PercentCase> {};

TEST_P(PercentTest, DoneTimesHundredOverTotal) {
    ASSERT_NO_FATAL_FAILURE(ConnectAndList());
    const SimQuirks quirks = kSimQuirksOff.WithProgressTotal(GetParam().total).WithProgressDone(GetParam().done);
    SimCam_SetQuirks(&quirks);
    SimCam_SetProgress(1, SIM_PROGRESS_CALLING_THREAD);
    std::vector<uint8_t> buffer = BufferFor(1);
    const DCP_FileTransfer transfer = TransferInto(buffer);

    ASSERT_EQ(plugin.GetFile(connection, 1, &transfer), DCP_OK);
    const std::vector<Report> reports = Reports();
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0].percent, GetParam().percent);
    EXPECT_EQ(reports[0].fullScale, 100u);
}

INSTANTIATE_TEST_SUITE_P(Table, PercentTest,
                         ::testing::Values(PercentCase{3, 0, 0}, PercentCase{3, 1, 33}, PercentCase{3, 3, 100},
                                           PercentCase{2, 3, 150},
                                           // done x 100 passes 32 bits: formed wide, not wrapped.
                                           PercentCase{42949673, 42949673, 100},
                                           PercentCase{INT32_MAX, INT32_MAX / 2, 49},
                                           // A quotient beyond 32 bits saturates.
                                           PercentCase{1, INT32_MAX, UINT32_MAX},
                                           // No total to divide by: the host is told 0, and still called.
                                           PercentCase{0, 0, 0}, PercentCase{0, 7, 0}));

TEST_F(TransferTest, WithoutAProgressFunctionThePictureIsStillCopied) {
    ASSERT_NO_FATAL_FAILURE(ConnectAndList());
    SimCam_SetProgress(3, SIM_PROGRESS_CALLING_THREAD);
    std::vector<uint8_t> buffer = BufferFor(3);
    const DCP_FileTransfer transfer = TransferInto(buffer, nullptr);

    ASSERT_EQ(plugin.GetFile(connection, 3, &transfer), DCP_OK);
    EXPECT_EQ(std::memcmp(buffer.data(), pictures[2].image.data(), pictures[2].image.size()), 0);
    EXPECT_EQ(NotifyResults(), std::vector<std::string>(3, "0"));
    EXPECT_TRUE(Reports().empty());
}

TEST_F(TransferTest, TheHostsAnswerGoesBackToTheLibrary) {
    ASSERT_NO_FATAL_FAILURE(ConnectAndList());
    SimCam_SetProgress(1, SIM_PROGRESS_CALLING_THREAD);
    g_answer = 9;
    std::vector<uint8_t> buffer = BufferFor(1);
    const DCP_FileTransfer transfer = TransferInto(buffer);

    // The library stops the read on that answer; its code stays with the plug-in.
    EXPECT_EQ(plugin.GetFile(connection, 1, &transfer), DCP_ERROR);
    EXPECT_EQ(NotifyResults(), std::vector<std::string>{"9"});
    EXPECT_EQ(Reports().size(), 1u);
    EXPECT_EQ(SimCam_RegistrationCount(CAMERA_EVENT_PROGRESS), 0);
}

TEST_F(TransferTest, AFailedProgressQueryGoesBackToTheLibraryAndSkipsTheHost) {
    ASSERT_NO_FATAL_FAILURE(ConnectAndList());
    SimCam_SetProgress(3, SIM_PROGRESS_CALLING_THREAD);
    SimCam_FailCall(kOrdinalGetTransferProgress, 2, -1018);
    std::vector<uint8_t> buffer = BufferFor(1);
    const DCP_FileTransfer transfer = TransferInto(buffer);

    EXPECT_EQ(plugin.GetFile(connection, 1, &transfer), DCP_ERROR);
    const std::vector<std::string> results = NotifyResults();
    ASSERT_GE(results.size(), 2u);
    EXPECT_EQ(results[0], "0");
    EXPECT_EQ(results[1], "-1018");
    EXPECT_EQ(Reports().size(), results.size() - 1);
    EXPECT_EQ(SimCam_RegistrationCount(CAMERA_EVENT_PROGRESS), 0);
}

TEST_F(TransferTest, AnEmptyPictureCopiesNothingAndSucceeds) {
    MallocSpy spy;
    ASSERT_TRUE(spy.Registered());
    UsePictures({MakeTestPicture(1, 0)});
    ASSERT_NO_FATAL_FAILURE(ConnectAndList());
    std::vector<uint8_t> buffer = BufferFor(1);
    const DCP_FileTransfer transfer = TransferInto(buffer);

    ASSERT_EQ(plugin.GetFile(connection, 1, &transfer), DCP_OK);
    EXPECT_TRUE(Untouched(buffer.data(), buffer.size()));
    EXPECT_EQ(Log().back(), Call("UnregisterNotification", {camera, CAMERA_EVENT_PROGRESS}, 0));
    EXPECT_EQ(SimCam_RegistrationCount(CAMERA_EVENT_PROGRESS), 0);
    Disconnect();
    EXPECT_EQ(spy.LiveBlocks(), 0u) << "the empty block is released too";
}

// The library's figures are held against the picture's size as the host was
// told it (the host sized its buffer by it) and against the block itself: a
// picture not delivered whole fails, and the host's buffer, guard bytes and
// all, stays as the host left it.
struct LyingRead : Described {
    int32_t action;
    int32_t arg;
    uint32_t imageSize;  // the picture's bytes on the camera
    uint32_t infoSize;   // its size as GetPictureInfo gives it
};

class LyingReadTest : public TransferTest, public ::testing::WithParamInterface<LyingRead> {};

TEST_P(LyingReadTest, FailsWithTheHostsBufferUntouched) {
    MallocSpy spy;
    ASSERT_TRUE(spy.Registered());
    TestPicture picture = MakeTestPicture(1, GetParam().imageSize);
    picture.info.size = GetParam().infoSize;
    UsePictures({picture});
    ASSERT_NO_FATAL_FAILURE(ConnectAndList());
    SimCam_SetProgress(2, SIM_PROGRESS_CALLING_THREAD);
    SimCam_ArmAction(kOrdinalReadPictureData, 1, GetParam().action, GetParam().arg);
    std::vector<uint8_t> buffer(GetParam().infoSize + kGuard, kSentinel);
    const DCP_FileTransfer transfer = TransferInto(buffer);

    EXPECT_EQ(plugin.GetFile(connection, 1, &transfer), DCP_ERROR);
    EXPECT_TRUE(Untouched(buffer.data(), buffer.size()));
    EXPECT_TRUE(Logged(Call("ReadPictureData", {camera, handles[0], DATA_IMAGE}, 0)));
    EXPECT_EQ(SimCam_RegistrationCount(CAMERA_EVENT_PROGRESS), 0);
    DisconnectExpectingNothingLeft(spy);
}

INSTANTIATE_TEST_SUITE_P(
    Lies, LyingReadTest,
    ::testing::Values(LyingRead{"block 104 bytes larger than the picture", SIM_ACTION_BLOCK_LARGER, 104, 4096, 4096},
                      LyingRead{"block 1 MiB larger than the picture", SIM_ACTION_BLOCK_LARGER, 1 << 20, 4096, 4096},
                      LyingRead{"block 1 byte short of the picture", SIM_ACTION_BLOCK_SMALLER, 1, 4096, 4096},
                      LyingRead{"no byte of a picture that has some", SIM_ACTION_BLOCK_SMALLER, 4096, 4096, 4096},
                      LyingRead{"size word 16 beyond its block", SIM_ACTION_SIZE_BEYOND_BLOCK, 16, 4096, 4096},
                      // Only the block itself tells: the size word agrees with the info.
                      LyingRead{"size word 64 KiB beyond a 16-byte block", SIM_ACTION_SIZE_BEYOND_BLOCK, 65536, 16,
                                16 + 65536}));

TEST_F(TransferTest, AFailedReadLeavesNoRegistrationAndWritesNothing) {
    ASSERT_NO_FATAL_FAILURE(ConnectAndList());
    SimCam_FailCall(kOrdinalReadPictureData, 1, -1014);
    std::vector<uint8_t> buffer = BufferFor(2);
    const DCP_FileTransfer transfer = TransferInto(buffer);

    EXPECT_EQ(plugin.GetFile(connection, 2, &transfer), DCP_ERROR);
    EXPECT_TRUE(Untouched(buffer.data(), buffer.size()));
    EXPECT_TRUE(Logged(Call("ReadPictureData", {camera, handles[1], DATA_IMAGE}, -1014)));
    EXPECT_EQ(Log().back(), Call("UnregisterNotification", {camera, CAMERA_EVENT_PROGRESS}, 0));
    EXPECT_EQ(SimCam_RegistrationCount(CAMERA_EVENT_PROGRESS), 0);
}

TEST_F(TransferTest, AFailedRegistrationReadsNothing) {
    ASSERT_NO_FATAL_FAILURE(ConnectAndList());
    SimCam_FailCall(kOrdinalRegisterNotification, 1, -1018);
    std::vector<uint8_t> buffer = BufferFor(1);
    const DCP_FileTransfer transfer = TransferInto(buffer);

    EXPECT_EQ(plugin.GetFile(connection, 1, &transfer), DCP_ERROR);
    const std::vector<std::string> log = Log();
    ASSERT_EQ(log.size(), 2u);
    EXPECT_EQ(log[0], Call("GetPictureInfo", {camera, handles[0]}, 0));
    EXPECT_EQ(log[1].rfind("RegisterNotification(", 0), 0u);
    EXPECT_TRUE(Untouched(buffer.data(), buffer.size()));
    EXPECT_EQ(SimCam_RegistrationCount(CAMERA_EVENT_PROGRESS), 0);
}

// The picture's size comes first: without it there is nothing to hold the
// read against, and nothing has been registered yet.
TEST_F(TransferTest, AFailedInformationQueryRegistersAndReadsNothing) {
    ASSERT_NO_FATAL_FAILURE(ConnectAndList());
    SimCam_FailCall(kOrdinalGetPictureInfo, 1, -1014);
    std::vector<uint8_t> buffer = BufferFor(2);
    const DCP_FileTransfer transfer = TransferInto(buffer);

    EXPECT_EQ(plugin.GetFile(connection, 2, &transfer), DCP_ERROR);
    EXPECT_EQ(Log(), (std::vector<std::string>{Call("GetPictureInfo", {camera, handles[1]}, -1014)}));
    EXPECT_TRUE(Untouched(buffer.data(), buffer.size()));
    EXPECT_EQ(SimCam_RegistrationCount(CAMERA_EVENT_PROGRESS), 0);
}

TEST_F(TransferTest, AFailedUnregistrationAfterTheCopyStillSucceeds) {
    ASSERT_NO_FATAL_FAILURE(ConnectAndList());
    SimCam_FailCall(kOrdinalUnregisterNotification, 1, -1018);
    std::vector<uint8_t> buffer = BufferFor(1);
    const DCP_FileTransfer transfer = TransferInto(buffer);

    EXPECT_EQ(plugin.GetFile(connection, 1, &transfer), DCP_OK);
    EXPECT_EQ(std::memcmp(buffer.data(), pictures[0].image.data(), pictures[0].image.size()), 0);
}

// The library keeps the registration it failed to remove and notifies through
// it during a later thumbnail read, with the user value of the transfer that
// has ended. The host's record is storage it has reused by then: the plug-in
// must not read it, let alone call what it finds there.
TEST_F(TransferTest, ARegistrationTheLibraryKeptReachesNoHostOnceTheTransferHasEnded) {
    ASSERT_NO_FATAL_FAILURE(ConnectAndList());
    SimCam_SetProgress(2, SIM_PROGRESS_CALLING_THREAD);
    SimCam_FailCall(kOrdinalUnregisterNotification, 1, -1018);
    std::vector<uint8_t> buffer = BufferFor(1);
    DCP_FileTransfer transfer = TransferInto(buffer);
    ASSERT_EQ(plugin.GetFile(connection, 1, &transfer), DCP_OK);
    ASSERT_EQ(SimCam_RegistrationCount(CAMERA_EVENT_PROGRESS), 1);
    const size_t reportsOfTheTransfer = Reports().size();
    transfer.progressUser = 0xDEAD;

    ClearLog();
    DCP_FileInfo* record = nullptr;
    EXPECT_EQ(plugin.GetFileInfo(connection, 2, DCP_FLAG_THUMBNAIL, &record), DCP_OK);
    EXPECT_EQ(NotifyResults(), (std::vector<std::string>{"0", "0"})) << "the kept registration was notified";
    EXPECT_EQ(Reports().size(), reportsOfTheTransfer);
    ASSERT_NE(record, nullptr);
    CoTaskMemFree(record->thumbnail);
    EXPECT_EQ(plugin.FreeFileInfo(record), DCP_OK);
}

struct RefusalCase : Described {
    bool nullConnection;
    bool nullTransfer;
    bool nullDestination;
    int32_t index;
};

class RefusalTest : public TransferTest, public ::testing::WithParamInterface<RefusalCase> {};

TEST_P(RefusalTest, RefusedBeforeAnyLibraryCall) {
    ASSERT_NO_FATAL_FAILURE(ConnectAndList());
    SimCam_SetProgress(2, SIM_PROGRESS_CALLING_THREAD);
    std::vector<uint8_t> buffer = BufferFor(1);
    DCP_FileTransfer transfer = TransferInto(buffer);
    if (GetParam().nullDestination) transfer.destination = nullptr;

    EXPECT_EQ(plugin.GetFile(GetParam().nullConnection ? nullptr : connection, GetParam().index,
                             GetParam().nullTransfer ? nullptr : &transfer),
              DCP_BAD_PARAM);
    EXPECT_TRUE(Log().empty());
    EXPECT_TRUE(Reports().empty());
    EXPECT_TRUE(Untouched(buffer.data(), buffer.size()));
}

INSTANTIATE_TEST_SUITE_P(Arguments, RefusalTest,
                         ::testing::Values(RefusalCase{"null connection", true, false, false, 1},
                                           RefusalCase{"null transfer record", false, true, false, 1},
                                           RefusalCase{"null destination", false, false, true, 1},
                                           RefusalCase{"index 0", false, false, false, 0},
                                           RefusalCase{"index -1", false, false, false, -1},
                                           RefusalCase{"index count+1", false, false, false, 4},
                                           RefusalCase{"index INT32_MIN", false, false, false, INT32_MIN}));

TEST_F(TransferTest, EveryBlockIsReleasedOnceByItsOwner) {
    MallocSpy spy;
    ASSERT_TRUE(spy.Registered());
    ASSERT_NO_FATAL_FAILURE(ConnectAndList());
    for (int32_t delivery : {SIM_PROGRESS_CALLING_THREAD, SIM_PROGRESS_OWN_THREAD}) {
        SimCam_SetProgress(4, delivery);
        std::vector<uint8_t> buffer = BufferFor(3);
        const DCP_FileTransfer transfer = TransferInto(buffer);
        ASSERT_EQ(plugin.GetFile(connection, 3, &transfer), DCP_OK);
    }
    SimCam_FailCall(kOrdinalReadPictureData, 1, -1014);
    std::vector<uint8_t> buffer = BufferFor(1);
    const DCP_FileTransfer transfer = TransferInto(buffer);
    ASSERT_EQ(plugin.GetFile(connection, 1, &transfer), DCP_ERROR);

    DisconnectExpectingNothingLeft(spy);
}

TEST_F(TransferTest, AnExhaustedAllocatorFailsTheCallWithoutHarm) {
    MallocSpy spy;
    ASSERT_TRUE(spy.Registered());
    ASSERT_NO_FATAL_FAILURE(ConnectAndList());
    SimCam_SetProgress(2, SIM_PROGRESS_CALLING_THREAD);
    for (size_t nth = 1;; ++nth) {
        spy.FailAllocation(nth);
        std::vector<uint8_t> buffer = BufferFor(1);
        const DCP_FileTransfer transfer = TransferInto(buffer);
        const DCP_Status status = plugin.GetFile(connection, 1, &transfer);
        EXPECT_EQ(SimCam_RegistrationCount(CAMERA_EVENT_PROGRESS), 0) << "allocation " << nth;
        if (!spy.FailureHappened()) {
            spy.FailAllocation(0);
            EXPECT_EQ(status, DCP_OK);
            break;
        }
        EXPECT_EQ(status, DCP_ERROR) << "allocation " << nth;
    }
    DisconnectExpectingNothingLeft(spy);
}

}  // namespace
