// DCP_DeleteFile and DCP_TakePicture through the loaded module and the
// simulated camera: deletion leaves every index in place, and a capture waits
// for the camera's notification, hands out the new picture's record and
// appends it to the picture table.
#include <gtest/gtest.h>

#include <objbase.h>

#include <algorithm>
#include <climits>
#include <cstring>

#include "camera_fixture.h"
#include "malloc_spy.h"
#include "module_imports.h"

namespace {

DCP_FileInfo* const kUntouchedRecord = reinterpret_cast<DCP_FileInfo*>(0x5A5A5A5A);
constexpr int32_t kUntouchedIndex = 0x3C3C3C3C;
constexpr int32_t kUntouchedReserved = 0x77777777;

class CaptureTest : public CameraFixture {
protected:
    static DCP_CaptureResult Untouched() {
        return DCP_CaptureResult{kUntouchedReserved, kUntouchedIndex, kUntouchedRecord};
    }

    static void ExpectUntouched(const DCP_CaptureResult& result) {
        EXPECT_EQ(result.reserved, kUntouchedReserved);
        EXPECT_EQ(result.index, kUntouchedIndex);
        EXPECT_EQ(result.record, kUntouchedRecord);
    }

    // The picture the simulator adds for a capture: the newest one it holds.
    // Its handle is the one logged with the capture's name query.
    PictureHandle CapturedHandle() {
        for (const std::string& line : Log()) {
            const std::string prefix = "GetPictureName(" + std::to_string(camera) + ", ";
            if (line.rfind(prefix, 0) == 0) return static_cast<PictureHandle>(std::stoul(line.substr(prefix.size())));
        }
        ADD_FAILURE() << "no name query for the captured picture";
        return 0;
    }

    // The handle the connection holds at an index, seen in the info query
    // (which the library may refuse, for a deleted picture).
    PictureHandle HandleAt(int32_t index) {
        ClearLog();
        DCP_FileInfo* record = nullptr;
        EXPECT_NE(plugin.GetFileInfo(connection, index, 0, &record), DCP_BAD_PARAM);
        if (record != nullptr) {
            EXPECT_EQ(plugin.FreeFileInfo(record), DCP_OK);
        }
        const std::vector<std::string> log = Log();
        if (log.size() != 1) return 0;
        const std::string prefix = "GetPictureInfo(" + std::to_string(camera) + ", ";
        return static_cast<PictureHandle>(std::stoul(log[0].substr(prefix.size())));
    }

    // The handles DCP_Disconnect releases, in order: the table in force.
    std::vector<PictureHandle> TableAtDisconnect() {
        ClearLog();
        Disconnect();
        std::vector<PictureHandle> released;
        const std::string prefix = "ReleasePicture(" + std::to_string(camera) + ", ";
        for (const std::string& line : Log())
            if (line.rfind(prefix, 0) == 0)
                released.push_back(static_cast<PictureHandle>(std::stoul(line.substr(prefix.size()))));
        return released;
    }
};

// ---- Deletion ---------------------------------------------------------------

TEST_F(CaptureTest, DeletingLeavesEveryIndexInPlace) {
    ASSERT_NO_FATAL_FAILURE(ConnectAndList());
    EXPECT_EQ(plugin.DeleteFile(connection, 2), DCP_OK);
    EXPECT_EQ(Log(), std::vector<std::string>{Call("DeletePicture", {camera, handles[1]}, 0)});
    EXPECT_EQ(SimCam_PictureCount(), 2);

    // The deleted picture's index still names its old handle, and no other shifts.
    EXPECT_EQ(HandleAt(1), handles[0]);
    EXPECT_EQ(HandleAt(2), handles[1]);
    EXPECT_EQ(HandleAt(3), handles[2]);
    EXPECT_FALSE(IndexValid(4));
    EXPECT_EQ(TableAtDisconnect(), handles);
}

class DeleteRefusalTest : public CaptureTest, public ::testing::WithParamInterface<int32_t> {};

TEST_P(DeleteRefusalTest, AnIndexOutsideTheTableIsRefusedWithoutALibraryCall) {
    ASSERT_NO_FATAL_FAILURE(ConnectAndList());
    EXPECT_EQ(plugin.DeleteFile(connection, GetParam()), DCP_BAD_PARAM);
    EXPECT_TRUE(Log().empty());
    EXPECT_EQ(SimCam_PictureCount(), 3);
}

INSTANTIATE_TEST_SUITE_P(OutsideTheTable, DeleteRefusalTest, ::testing::Values(0, -1, INT32_MIN, 4, INT32_MAX));

TEST_F(CaptureTest, DeleteRefusesANullConnectionAndAnyIndexOfAnEmptyTable) {
    ASSERT_NO_FATAL_FAILURE(Connect());
    ClearLog();
    EXPECT_EQ(plugin.DeleteFile(nullptr, 1), DCP_BAD_PARAM);
    EXPECT_EQ(plugin.DeleteFile(connection, 1), DCP_BAD_PARAM);
    EXPECT_TRUE(Log().empty());
}

TEST_F(CaptureTest, AFailedDeletionIsAnErrorAndTheTableStays) {
    ASSERT_NO_FATAL_FAILURE(ConnectAndList());
    SimCam_FailCall(kOrdinalDeletePicture, 1, -1014);
    EXPECT_EQ(plugin.DeleteFile(connection, 3), DCP_ERROR);
    EXPECT_EQ(HandleAt(3), handles[2]);
    EXPECT_EQ(TableAtDisconnect(), handles);
}

// ---- Capture ----------------------------------------------------------------

TEST_F(CaptureTest, ACaptureOnAnEmptyTableTakesIndexOne) {
    ASSERT_NO_FATAL_FAILURE(Connect());
    ClearLog();
    DCP_CaptureResult result = Untouched();
    ASSERT_EQ(plugin.TakePicture(connection, &result), DCP_OK);

    EXPECT_EQ(result.reserved, kUntouchedReserved) << "reserved is neither read nor written";
    EXPECT_EQ(result.index, 1);
    ASSERT_NE(result.record, nullptr);
    const PictureHandle captured = CapturedHandle();
    // The notification arrives inside StartCapture, so its line comes first.
    EXPECT_EQ(Log(), (std::vector<std::string>{
                         "RegisterNotification(" + std::to_string(camera) + ", 1, null) -> 0",
                         Call("notify", {CAMERA_EVENT_CAPTURED, captured}, 0),
                         Call("StartCapture", {camera, 0, 0, 0, 1}, 0),
                         Call("GetCapturedPictures", {camera}, 0),
                         Call("GetPictureName", {camera, captured}, 0),
                         Call("GetPictureInfo", {camera, captured}, 0),
                     }));

    const DCP_FileInfo& record = *result.record;
    ASSERT_NE(record.name, nullptr);
    EXPECT_GT(std::string(record.name).size(), 0u);
    EXPECT_EQ(record.kind, DCP_FILEINFO_KIND);
    EXPECT_EQ(record.mark, DCP_MARK_SINGLE);
    EXPECT_EQ(record.thumbnail, nullptr);
    EXPECT_EQ(record.extraText, nullptr);
    EXPECT_EQ(record.reserved, 0);
    EXPECT_EQ(plugin.FreeFileInfo(result.record), DCP_OK);

    EXPECT_EQ(HandleAt(1), captured);
    EXPECT_FALSE(IndexValid(2));
    EXPECT_EQ(TableAtDisconnect(), std::vector<PictureHandle>{captured});
}

TEST_F(CaptureTest, TwoCapturesInARowAppendTwoEntries) {
    ASSERT_NO_FATAL_FAILURE(ConnectAndList());
    std::vector<PictureHandle> table = handles;
    for (int32_t expectedIndex : {4, 5}) {
        ClearLog();
        DCP_CaptureResult result = Untouched();
        ASSERT_EQ(plugin.TakePicture(connection, &result), DCP_OK);
        EXPECT_EQ(result.index, expectedIndex);
        table.push_back(CapturedHandle());
        EXPECT_EQ(plugin.FreeFileInfo(result.record), DCP_OK);
    }
    EXPECT_NE(table[3], table[4]);
    EXPECT_EQ(HandleAt(4), table[3]);
    EXPECT_EQ(HandleAt(5), table[4]);
    EXPECT_FALSE(IndexValid(6));
    EXPECT_EQ(TableAtDisconnect(), table);
}

TEST_F(CaptureTest, TheRecordDescribesTheNewPicture) {
    ASSERT_NO_FATAL_FAILURE(ConnectAndList());
    DCP_CaptureResult result = Untouched();
    ASSERT_EQ(plugin.TakePicture(connection, &result), DCP_OK);
    const DCP_FileInfo captured = *result.record;
    const std::string name = captured.name;
    EXPECT_EQ(plugin.FreeFileInfo(result.record), DCP_OK);

    // The same picture, asked for by its new index and listed afresh.
    DCP_FileInfo* info = nullptr;
    ASSERT_EQ(plugin.GetFileInfo(connection, result.index, 0, &info), DCP_OK);
    EXPECT_EQ(info->size, captured.size);
    EXPECT_EQ(info->time.dwLowDateTime, captured.time.dwLowDateTime);
    EXPECT_EQ(info->time.dwHighDateTime, captured.time.dwHighDateTime);
    EXPECT_EQ(info->attr1, captured.attr1);
    EXPECT_EQ(info->attr2, captured.attr2);
    EXPECT_EQ(info->attr3, captured.attr3);
    EXPECT_EQ(plugin.FreeFileInfo(info), DCP_OK);
    DCP_DirInfo* listing = nullptr;
    ASSERT_EQ(plugin.GetDirInfo(connection, "\\", &listing), DCP_OK);
    ASSERT_EQ(listing->count, 4);
    EXPECT_EQ(name, listing->entries[3].name);
    EXPECT_EQ(plugin.FreeDirInfo(listing), DCP_OK);
}

TEST_F(CaptureTest, TheNotificationArrivingOnAnotherThreadEndsTheWait) {
    ASSERT_NO_FATAL_FAILURE(ConnectAndList());
    SimCam_SetCaptureDelivery(SIM_CAPTURE_OWN_THREAD, 150);
    DCP_CaptureResult result = Untouched();
    ASSERT_EQ(plugin.TakePicture(connection, &result), DCP_OK);
    EXPECT_EQ(result.index, 4);
    EXPECT_TRUE(Logged("notify(1, "));
    EXPECT_EQ(plugin.FreeFileInfo(result.record), DCP_OK);
}

TEST_F(CaptureTest, AStrayNotificationBeforeTheCaptureDoesNotEndItsWait) {
    ASSERT_NO_FATAL_FAILURE(ConnectAndList());
    DCP_CaptureResult first = Untouched();
    ASSERT_EQ(plugin.TakePicture(connection, &first), DCP_OK);
    EXPECT_EQ(plugin.FreeFileInfo(first.record), DCP_OK);

    // A stray notification through the registration the first capture left,
    // before a capture whose camera reports its picture later: the capture
    // asks for its picture only after its own notification.
    SimCam_SendCaptured(0);
    SimCam_WaitIdle();
    SimCam_SetCaptureDelivery(SIM_CAPTURE_OWN_THREAD, 150);
    ClearLog();
    DCP_CaptureResult second = Untouched();
    ASSERT_EQ(plugin.TakePicture(connection, &second), DCP_OK);
    EXPECT_EQ(second.index, 5);
    EXPECT_EQ(plugin.FreeFileInfo(second.record), DCP_OK);
    const std::vector<std::string> log = Log();
    const auto notified =
        std::find_if(log.begin(), log.end(), [](const std::string& line) { return line.rfind("notify(1, ", 0) == 0; });
    const auto asked = std::find_if(log.begin(), log.end(),
                                    [](const std::string& line) { return line.rfind("GetCapturedPictures(", 0) == 0; });
    ASSERT_NE(asked, log.end());
    EXPECT_LT(notified, asked) << "the picture was asked for before the camera reported it";
}

// The module's Sleep import counted: a notification that arrives inside
// StartCapture ends the wait without a single pause.
int g_sleeps = 0;
decltype(&Sleep) g_realSleep = nullptr;
void WINAPI CountSleep(DWORD milliseconds) {
    ++g_sleeps;
    g_realSleep(milliseconds);
}

TEST_F(CaptureTest, ANotificationInsideStartCaptureEndsTheWaitWithoutAPause) {
    ASSERT_NO_FATAL_FAILURE(ConnectAndList());
    g_realSleep = reinterpret_cast<decltype(&Sleep)>(
        PatchImport(plugin.Module(), "KERNEL32.dll", "Sleep", reinterpret_cast<void*>(&CountSleep)));
    ASSERT_NE(g_realSleep, nullptr);
    g_sleeps = 0;
    DCP_CaptureResult result = Untouched();
    ASSERT_EQ(plugin.TakePicture(connection, &result), DCP_OK);
    PatchImport(plugin.Module(), "KERNEL32.dll", "Sleep", reinterpret_cast<void*>(g_realSleep));
    EXPECT_EQ(g_sleeps, 0);
    EXPECT_EQ(plugin.FreeFileInfo(result.record), DCP_OK);
}

TEST_F(CaptureTest, EachCaptureRegistersAfreshAndRemovesNone) {
    ASSERT_NO_FATAL_FAILURE(Connect());
    for (int round = 1; round <= 2; ++round) {
        ClearLog();
        DCP_CaptureResult result = Untouched();
        ASSERT_EQ(plugin.TakePicture(connection, &result), DCP_OK);
        EXPECT_EQ(plugin.FreeFileInfo(result.record), DCP_OK);
        const std::vector<std::string> log = Log();
        const std::string registration = "RegisterNotification(" + std::to_string(camera) + ", 1, null) -> 0";
        EXPECT_EQ(std::count(log.begin(), log.end(), registration), 1) << "round " << round;
        EXPECT_FALSE(Logged("UnregisterNotification("));
    }
}

TEST_F(CaptureTest, NullArgumentsAreRefusedWithoutALibraryCall) {
    ASSERT_NO_FATAL_FAILURE(ConnectAndList());
    DCP_CaptureResult result = Untouched();
    EXPECT_EQ(plugin.TakePicture(nullptr, &result), DCP_BAD_PARAM);
    ExpectUntouched(result);
    EXPECT_EQ(plugin.TakePicture(connection, nullptr), DCP_BAD_PARAM);
    EXPECT_TRUE(Log().empty());
}

struct EarlyFailure : Described {
    int32_t ordinal;
    const char* lastCall;  // the failing call, which ends the log
};

class EarlyFailureTest : public CaptureTest, public ::testing::WithParamInterface<EarlyFailure> {};

TEST_P(EarlyFailureTest, FailsWithTheResultUntouchedAndTheTableAsItWas) {
    ASSERT_NO_FATAL_FAILURE(ConnectAndList());
    SimCam_FailCall(GetParam().ordinal, 1, -1014);
    DCP_CaptureResult result = Untouched();
    EXPECT_EQ(plugin.TakePicture(connection, &result), DCP_ERROR);
    ExpectUntouched(result);
    const std::vector<std::string> log = Log();
    ASSERT_FALSE(log.empty());
    EXPECT_EQ(log.back().rfind(GetParam().lastCall, 0), 0u) << log.back();
    EXPECT_EQ(log.back().substr(log.back().size() - 9), " -> -1014");
    EXPECT_FALSE(IndexValid(4));
    EXPECT_EQ(TableAtDisconnect(), handles);
}

INSTANTIATE_TEST_SUITE_P(
    Steps, EarlyFailureTest,
    ::testing::Values(EarlyFailure{"registration", kOrdinalRegisterNotification, "RegisterNotification("},
                      EarlyFailure{"start", kOrdinalStartCapture, "StartCapture("},
                      EarlyFailure{"captured pictures", kOrdinalGetCapturedPictures, "GetCapturedPictures("}));

class NoPictureTest : public CaptureTest, public ::testing::WithParamInterface<CountCase> {};

TEST_P(NoPictureTest, AReportOfNoPictureIsAnErrorWithNoRecord) {
    ASSERT_NO_FATAL_FAILURE(ConnectAndList());
    const SimQuirks quirks =
        kSimQuirksOff.WithCapturedCount(GetParam().count).WithCapturedNullArray(GetParam().nullArray);
    SimCam_SetQuirks(&quirks);
    DCP_CaptureResult result = Untouched();
    EXPECT_EQ(plugin.TakePicture(connection, &result), DCP_ERROR);
    ExpectUntouched(result);
    EXPECT_EQ(Log().back(), Call("GetCapturedPictures", {camera}, 0)) << "no handle may be read after it";
    EXPECT_FALSE(IndexValid(4));
    EXPECT_EQ(TableAtDisconnect(), handles);
}

INSTANTIATE_TEST_SUITE_P(Reports, NoPictureTest,
                         ::testing::Values(CountCase{"null array", INT32_MIN, true},
                                           CountCase{"count 0, null array", 0, true},
                                           CountCase{"count 1, null array", 1, true}));

// The count is not read: a library that leaves it at the 0 it was given, or
// reports any other count, still hands over its picture as the first entry.
class CapturedCountTest : public CaptureTest, public ::testing::WithParamInterface<CountCase> {};

TEST_P(CapturedCountTest, TheFirstEntryIsTakenWhateverTheCount) {
    ASSERT_NO_FATAL_FAILURE(ConnectAndList());
    const SimQuirks quirks = kSimQuirksOff.WithCapturedCount(GetParam().count);
    SimCam_SetQuirks(&quirks);
    DCP_CaptureResult result = Untouched();
    ASSERT_EQ(plugin.TakePicture(connection, &result), DCP_OK);
    EXPECT_EQ(result.index, 4);
    const PictureHandle captured = CapturedHandle();
    EXPECT_EQ(plugin.FreeFileInfo(result.record), DCP_OK);
    EXPECT_EQ(HandleAt(4), captured);
}

INSTANTIATE_TEST_SUITE_P(Reports, CapturedCountTest,
                         ::testing::Values(CountCase{"count left at 0", 0, false}, CountCase{"count -1", -1, false},
                                           CountCase{"count INT32_MIN + 1", INT32_MIN + 1, false},
                                           CountCase{"count 2", 2, false}));

TEST_F(CaptureTest, AFailedNameQueryHandsOverAnEmptyRecordAndLeavesTheTable) {
    ASSERT_NO_FATAL_FAILURE(ConnectAndList());
    SimCam_FailCall(kOrdinalGetPictureName, 1, -1014);
    DCP_CaptureResult result = Untouched();
    EXPECT_EQ(plugin.TakePicture(connection, &result), DCP_ERROR);
    EXPECT_EQ(result.index, 4);
    ASSERT_NE(result.record, kUntouchedRecord);
    ASSERT_NE(result.record, nullptr);
    EXPECT_TRUE(AllBytesZero(result.record, sizeof *result.record));
    EXPECT_FALSE(Logged("GetPictureInfo("));
    EXPECT_EQ(plugin.FreeFileInfo(result.record), DCP_OK);
    EXPECT_FALSE(IndexValid(4));
    EXPECT_EQ(TableAtDisconnect(), handles);
}

TEST_F(CaptureTest, AFailedInformationQueryHandsOverTheNameAlone) {
    ASSERT_NO_FATAL_FAILURE(ConnectAndList());
    SimCam_FailCall(kOrdinalGetPictureInfo, 1, -1014);
    DCP_CaptureResult result = Untouched();
    EXPECT_EQ(plugin.TakePicture(connection, &result), DCP_ERROR);
    EXPECT_EQ(result.index, 4);
    ASSERT_NE(result.record, kUntouchedRecord);
    ASSERT_NE(result.record, nullptr);
    DCP_FileInfo record = *result.record;
    ASSERT_NE(record.name, nullptr);
    EXPECT_GT(std::string(record.name).size(), 0u);
    record.name = nullptr;
    EXPECT_TRUE(AllBytesZero(&record, sizeof record)) << "only the name is set";
    EXPECT_EQ(plugin.FreeFileInfo(result.record), DCP_OK);
    EXPECT_FALSE(IndexValid(4));
    EXPECT_EQ(TableAtDisconnect(), handles);
}

struct NameCase {
    int32_t written;  // bytes of 'n' the library writes, unterminated
    size_t kept;
};

void PrintTo(const NameCase& c, std::ostream* os) { *os << c.written << " characters"; }

class CaptureNameTest : public CaptureTest, public ::testing::WithParamInterface<NameCase> {};

TEST_P(CaptureNameTest, TheNameIsCutAt255Characters) {
    ASSERT_NO_FATAL_FAILURE(Connect());
    const SimQuirks quirks = kSimQuirksOff.WithNameLength(GetParam().written);
    SimCam_SetQuirks(&quirks);
    DCP_CaptureResult result = Untouched();
    ASSERT_EQ(plugin.TakePicture(connection, &result), DCP_OK);
    ASSERT_NE(result.record->name, nullptr);
    EXPECT_EQ(std::string(result.record->name), std::string(GetParam().kept, 'n'));
    EXPECT_EQ(plugin.FreeFileInfo(result.record), DCP_OK);
}

INSTANTIATE_TEST_SUITE_P(Lengths, CaptureNameTest,
                         ::testing::Values(NameCase{1, 1}, NameCase{254, 254}, NameCase{255, 255}, NameCase{256, 255},
                                           NameCase{1000, 255}));

TEST_F(CaptureTest, EveryBlockIsReleasedOnceByItsOwner) {
    MallocSpy spy;
    ASSERT_TRUE(spy.Registered());
    ASSERT_NO_FATAL_FAILURE(ConnectAndList());
    for (int round = 0; round < 2; ++round) {
        DCP_CaptureResult result = Untouched();
        ASSERT_EQ(plugin.TakePicture(connection, &result), DCP_OK);
        EXPECT_EQ(plugin.FreeFileInfo(result.record), DCP_OK);
    }
    SimCam_FailCall(kOrdinalGetPictureInfo, 1, -1014);
    DCP_CaptureResult failed = Untouched();
    ASSERT_EQ(plugin.TakePicture(connection, &failed), DCP_ERROR);
    EXPECT_EQ(plugin.FreeFileInfo(failed.record), DCP_OK);
    ASSERT_EQ(plugin.DeleteFile(connection, 1), DCP_OK);

    DisconnectExpectingNothingLeft(spy);
}

int32_t __stdcall RecordPercent(uint32_t user, uint32_t percent, uint32_t /*fullScale*/) {
    reinterpret_cast<std::vector<uint32_t>*>(static_cast<uintptr_t>(user))->push_back(percent);
    return 0;
}

// A host's whole session: list, read information and a thumbnail, download
// with progress, delete one picture, capture two, disconnect; nothing is left.
TEST_F(CaptureTest, AHostSessionLeavesNothingBehind) {
    MallocSpy spy;
    ASSERT_TRUE(spy.Registered());
    ASSERT_NO_FATAL_FAILURE(Connect());
    DCP_DirInfo* listing = nullptr;
    ASSERT_EQ(plugin.GetDirInfo(connection, "\\", &listing), DCP_OK);
    ASSERT_EQ(listing->count, 3);

    DCP_FileInfo* info = nullptr;
    ASSERT_EQ(plugin.GetFileInfo(connection, 2, DCP_FLAG_THUMBNAIL, &info), DCP_OK);
    ASSERT_NE(info->thumbnail, nullptr);
    EXPECT_EQ(std::memcmp(info->thumbnail, pictures[1].thumbnail.data(), pictures[1].thumbnail.size()), 0);
    std::vector<uint8_t> buffer(info->size);
    CoTaskMemFree(info->thumbnail);
    EXPECT_EQ(plugin.FreeFileInfo(info), DCP_OK);

    SimCam_SetProgress(4, SIM_PROGRESS_OWN_THREAD);
    std::vector<uint32_t> percents;
    const DCP_FileTransfer transfer = {0, buffer.data(), &RecordPercent,
                                       static_cast<uint32_t>(reinterpret_cast<uintptr_t>(&percents))};
    ASSERT_EQ(plugin.GetFile(connection, 2, &transfer), DCP_OK);
    EXPECT_EQ(buffer, pictures[1].image);
    EXPECT_EQ(percents, (std::vector<uint32_t>{25, 50, 75, 100}));

    EXPECT_EQ(plugin.DeleteFile(connection, 1), DCP_OK);
    for (int32_t expectedIndex : {4, 5}) {
        DCP_CaptureResult result = Untouched();
        ASSERT_EQ(plugin.TakePicture(connection, &result), DCP_OK);
        EXPECT_EQ(result.index, expectedIndex);
        EXPECT_EQ(plugin.FreeFileInfo(result.record), DCP_OK);
    }
    EXPECT_EQ(plugin.FreeDirInfo(listing), DCP_OK);

    DisconnectExpectingNothingLeft(spy);
}

TEST_F(CaptureTest, AnExhaustedAllocatorFailsTheCallWithNothingHalfInstalled) {
    MallocSpy spy;
    ASSERT_TRUE(spy.Registered());
    ASSERT_NO_FATAL_FAILURE(ConnectAndList());
    int32_t count = 3;
    for (size_t nth = 1;; ++nth) {
        spy.FailAllocation(nth);
        DCP_CaptureResult result = Untouched();
        const DCP_Status status = plugin.TakePicture(connection, &result);
        const bool failed = spy.FailureHappened();
        spy.FailAllocation(0);
        if (status == DCP_OK) {
            EXPECT_EQ(result.index, count + 1);
            EXPECT_EQ(plugin.FreeFileInfo(result.record), DCP_OK);
            ++count;
            if (!failed) break;
            continue;
        }
        EXPECT_TRUE(failed) << "allocation " << nth;
        EXPECT_EQ(status, DCP_ERROR) << "allocation " << nth;
        if (result.record != kUntouchedRecord) {
            EXPECT_EQ(result.index, count + 1);
            EXPECT_EQ(plugin.FreeFileInfo(result.record), DCP_OK);
        } else {
            EXPECT_EQ(result.index, kUntouchedIndex) << "allocation " << nth;
        }
        EXPECT_TRUE(IndexValid(count)) << "allocation " << nth;
        EXPECT_FALSE(IndexValid(count + 1)) << "the table grew on a failed capture (allocation " << nth << ")";
    }
    DisconnectExpectingNothingLeft(spy);
}

}  // namespace
