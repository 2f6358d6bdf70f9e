// DCP_GetFileInfo through the loaded module and the simulated camera: one
// picture's record, its thumbnail on request, and the library's own code
// when the thumbnail read fails.
#include <gtest/gtest.h>

#include <objbase.h>

#include <climits>
#include <cstring>

#include "camera_fixture.h"
#include "malloc_spy.h"

namespace {

// A non-null address that is never dereferenced. Put in the out pointer before a call, it tells
// "the call wrote nothing" apart from "the call wrote null", which a null start value could not.
DCP_FileInfo* const kUntouched = reinterpret_cast<DCP_FileInfo*>(0x5A5A5A5A);

// The thumbnail field is left out of the shared check because it depends on the flags and on
// whether the read succeeded, so the tests that care about it check it themselves.
class PictureInfoTest : public CameraFixture {
protected:
    // The record's fields as the camera's picture information gives them.
    void ExpectFilledFrom(const DCP_FileInfo& record, const TestPicture& picture) {
        EXPECT_EQ(record.reserved, 0);
        EXPECT_EQ(record.name, nullptr);
        EXPECT_EQ(record.size, picture.info.size);
        // FILETIME has no equality operator, so the converted time is compared half by half.
        const FILETIME time = AsFileTime(picture.info.time);
        EXPECT_EQ(record.time.dwLowDateTime, time.dwLowDateTime);
        EXPECT_EQ(record.time.dwHighDateTime, time.dwHighDateTime);
        EXPECT_EQ(record.kind, DCP_FILEINFO_KIND);
        EXPECT_EQ(record.attr1, picture.info.attrWord1);
        EXPECT_EQ(record.attr2, picture.info.attrWord2);
        // The attribute words do not keep their order: words 1 and 2 fill attr1 and attr2, and
        // word 0 goes last, into attr3.
        EXPECT_EQ(record.attr3, picture.info.attrWord0);
        EXPECT_EQ(record.extraText, nullptr);
        EXPECT_EQ(record.mark, DCP_MARK_SINGLE);
    }
};

class RefusedIndexTest : public PictureInfoTest, public ::testing::WithParamInterface<int32_t> {};

TEST_P(RefusedIndexTest, RefusedBeforeAnyLibraryCallAndNoRecordHandedOut) {
    ASSERT_NO_FATAL_FAILURE(ConnectAndList());
    DCP_FileInfo* record = kUntouched;
    // The thumbnail flag is set so that an index slipping past the check could show up in the log
    // as either library call, not just the information query.
    EXPECT_EQ(plugin.GetFileInfo(connection, GetParam(), DCP_FLAG_THUMBNAIL, &record), DCP_BAD_PARAM);
    EXPECT_EQ(record, kUntouched);
    EXPECT_TRUE(Log().empty());
}

// Three pictures are listed: 0, negatives and count + 1 lie outside 1..3.
INSTANTIATE_TEST_SUITE_P(OutsideTheTable, RefusedIndexTest, ::testing::Values(0, -1, INT32_MIN, 4, INT32_MAX));

TEST_F(PictureInfoTest, AConnectionWithoutATableRefusesEveryIndex) {
    ASSERT_NO_FATAL_FAILURE(Connect());
    // Emptied after connecting, so the check at the end sees only calls made by the loop.
    ClearLog();
    // 1 and 2 would be valid after a listing; here they are refused just as 0 is, because no
    // listing has been made on this connection.
    for (int32_t index : {0, 1, 2}) {
        DCP_FileInfo* record = kUntouched;
        EXPECT_EQ(plugin.GetFileInfo(connection, index, 0, &record), DCP_BAD_PARAM) << "index " << index;
        EXPECT_EQ(record, kUntouched);
    }
    EXPECT_TRUE(Log().empty());
}

TEST_F(PictureInfoTest, NullConnectionOrOutPointerIsRefused) {
    ASSERT_NO_FATAL_FAILURE(ConnectAndList());
    DCP_FileInfo* record = kUntouched;
    // Each of the two calls has exactly one bad argument, with index 1 valid, so neither refusal
    // can be put down to the other check.
    EXPECT_EQ(plugin.GetFileInfo(nullptr, 1, 0, &record), DCP_BAD_PARAM);
    EXPECT_EQ(record, kUntouched);
    EXPECT_EQ(plugin.GetFileInfo(connection, 1, 0, nullptr), DCP_BAD_PARAM);
    EXPECT_TRUE(Log().empty());
}

struct FlagsCase {
    int32_t flags;
    bool thumbnail;
};

// GoogleTest finds this by argument-dependent lookup; without it a failing case would be shown as
// the raw bytes of the struct.
void PrintTo(const FlagsCase& c, std::ostream* os) { *os << "flags " << c.flags; }

class FlagsTest : public PictureInfoTest, public ::testing::WithParamInterface<FlagsCase> {};

TEST_P(FlagsTest, BitZeroAloneAsksForTheThumbnail) {
    ASSERT_NO_FATAL_FAILURE(ConnectAndList());
    DCP_FileInfo* record = nullptr;
    // Indexes count from 1 while the test's arrays count from 0, so index 2 is handles[1] and
    // pictures[1].
    ASSERT_EQ(plugin.GetFileInfo(connection, 2, GetParam().flags, &record), DCP_OK);
    ASSERT_NE(record, nullptr);
    ExpectFilledFrom(*record, pictures[1]);

    // The whole log is compared, so both the order (information first, then thumbnail) and the
    // absence of an unasked-for thumbnail read are checked.
    std::vector<std::string> expected = {Call("GetPictureInfo", {camera, handles[1]}, 0)};
    if (GetParam().thumbnail) {
        expected.push_back(Call("ReadPictureData", {camera, handles[1], DATA_THUMBNAIL}, 0));
        ASSERT_NE(record->thumbnail, nullptr);
        const std::vector<uint8_t>& bytes = pictures[1].thumbnail;
        EXPECT_EQ(std::memcmp(record->thumbnail, bytes.data(), bytes.size()), 0);
    } else {
        EXPECT_EQ(record->thumbnail, nullptr);
    }
    EXPECT_EQ(Log(), expected);

    // The thumbnail is the host's to release; the record's release leaves it.
    void* thumbnail = record->thumbnail;
    EXPECT_EQ(plugin.FreeFileInfo(record), DCP_OK);
    CoTaskMemFree(thumbnail);
}

// Other bits must neither trigger nor block the read: 3 has bits 0 and 1 set and reads the
// thumbnail, 2 has only bit 1 and does not. The negative values cover the high bits: -1 has every
// bit set, -2 every bit but bit 0.
INSTANTIATE_TEST_SUITE_P(Flags, FlagsTest,
                         ::testing::Values(FlagsCase{0, false}, FlagsCase{1, true}, FlagsCase{2, false},
                                           FlagsCase{3, true}, FlagsCase{-1, true}, FlagsCase{-2, false}));

TEST_F(PictureInfoTest, FirstAndLastIndexNameTheirOwnPictures) {
    ASSERT_NO_FATAL_FAILURE(ConnectAndList());
    for (int32_t index : {1, 3}) {
        DCP_FileInfo* record = nullptr;
        ASSERT_EQ(plugin.GetFileInfo(connection, index, 0, &record), DCP_OK);
        ExpectFilledFrom(*record, pictures[static_cast<size_t>(index) - 1]);
        EXPECT_EQ(plugin.FreeFileInfo(record), DCP_OK);
    }
    // With flags 0 each index costs one information query and nothing else.
    EXPECT_EQ(Log(), (std::vector<std::string>{Call("GetPictureInfo", {camera, handles[0]}, 0),
                                               Call("GetPictureInfo", {camera, handles[2]}, 0)}));
}

class ThumbnailFailureTest : public PictureInfoTest, public ::testing::WithParamInterface<int32_t> {};

TEST_P(ThumbnailFailureTest, TheLibraryCodeComesBackWithTheRestOfTheRecordFilled) {
    ASSERT_NO_FATAL_FAILURE(ConnectAndList());
    SimCam_FailCall(kOrdinalReadPictureData, 1, GetParam());
    DCP_FileInfo* record = nullptr;
    // A failed status does not mean there is no record: the host still gets one here and has to
    // release it.
    EXPECT_EQ(plugin.GetFileInfo(connection, 3, DCP_FLAG_THUMBNAIL, &record), GetParam());
    ASSERT_NE(record, nullptr);
    ExpectFilledFrom(*record, pictures[2]);
    EXPECT_EQ(record->thumbnail, nullptr);
    EXPECT_EQ(plugin.FreeFileInfo(record), DCP_OK);
}

// Codes with messages of their own, and ones outside that range: none is
// turned into DCP_ERROR.
INSTANTIATE_TEST_SUITE_P(Codes, ThumbnailFailureTest,
                         ::testing::Values(-1013, DCP_CAMERA_CODE_FIRST, DCP_CAMERA_CODE_LAST, -1, 7));

// A library code equal to DCP_BAD_PARAM would tell the host that no record
// reached it, and the record it holds would never be released.
TEST_F(PictureInfoTest, AThumbnailCodeThatReadsAsARefusalComesBackAsDcpError) {
    ASSERT_NO_FATAL_FAILURE(ConnectAndList());
    SimCam_FailCall(kOrdinalReadPictureData, 1, DCP_BAD_PARAM);
    DCP_FileInfo* record = nullptr;
    // Only the status is replaced; the record is filled as for any other thumbnail failure.
    EXPECT_EQ(plugin.GetFileInfo(connection, 2, DCP_FLAG_THUMBNAIL, &record), DCP_ERROR);
    ASSERT_NE(record, nullptr);
    ExpectFilledFrom(*record, pictures[1]);
    EXPECT_EQ(record->thumbnail, nullptr);
    EXPECT_EQ(plugin.FreeFileInfo(record), DCP_OK);
}

// Unlike a thumbnail failure, the library's code (-1018 here) is not passed on but becomes
// DCP_ERROR. A record is still handed out and still needs its release.
TEST_F(PictureInfoTest, AFailedInformationQueryHandsOutAZeroRecordAndReadsNoThumbnail) {
    ASSERT_NO_FATAL_FAILURE(ConnectAndList());
    SimCam_FailCall(kOrdinalGetPictureInfo, 1, -1018);
    DCP_FileInfo* record = nullptr;
    EXPECT_EQ(plugin.GetFileInfo(connection, 1, DCP_FLAG_THUMBNAIL, &record), DCP_ERROR);
    ASSERT_NE(record, nullptr);
    // This covers kind and mark too, which hold constants in a filled record.
    EXPECT_TRUE(AllBytesZero(record, sizeof *record));
    EXPECT_EQ(Log(), (std::vector<std::string>{Call("GetPictureInfo", {camera, handles[0]}, -1018)}));
    EXPECT_EQ(plugin.FreeFileInfo(record), DCP_OK);
}

TEST_F(PictureInfoTest, TwoCallsHandOutTwoRecordsReleasedOnTheirOwn) {
    ASSERT_NO_FATAL_FAILURE(ConnectAndList());
    DCP_FileInfo* first = nullptr;
    DCP_FileInfo* second = nullptr;
    ASSERT_EQ(plugin.GetFileInfo(connection, 1, 0, &first), DCP_OK);
    ASSERT_EQ(plugin.GetFileInfo(connection, 1, 0, &second), DCP_OK);
    EXPECT_NE(first, second);
    EXPECT_EQ(plugin.FreeFileInfo(first), DCP_OK);
    // Read after the first record is gone, to show that the second shares no storage with it.
    ExpectFilledFrom(*second, pictures[0]);
    EXPECT_EQ(plugin.FreeFileInfo(second), DCP_OK);
}

TEST_F(PictureInfoTest, EveryBlockIsReleasedOnceByItsOwner) {
    // Created before connecting, so that the blocks made for the connection and its listing are
    // tracked too and count in the final check.
    MallocSpy spy;
    ASSERT_TRUE(spy.Registered());
    ASSERT_NO_FATAL_FAILURE(ConnectAndList());
    DCP_FileInfo* record = nullptr;
    ASSERT_EQ(plugin.GetFileInfo(connection, 1, DCP_FLAG_THUMBNAIL, &record), DCP_OK);
    void* thumbnail = record->thumbnail;
    EXPECT_TRUE(spy.IsLive(thumbnail));
    ASSERT_EQ(plugin.FreeFileInfo(record), DCP_OK);
    EXPECT_TRUE(spy.IsLive(thumbnail)) << "the record's release must leave the thumbnail to the host";
    CoTaskMemFree(thumbnail);

    SimCam_FailCall(kOrdinalReadPictureData, 1, -1013);
    // The failed read leaves no thumbnail to release, so freeing the record is all the host owes.
    ASSERT_EQ(plugin.GetFileInfo(connection, 2, DCP_FLAG_THUMBNAIL, &record), -1013);
    ASSERT_EQ(plugin.FreeFileInfo(record), DCP_OK);

    DisconnectExpectingNothingLeft(spy);
}

TEST_F(PictureInfoTest, AnExhaustedAllocatorFailsTheCallWithoutHarm) {
    MallocSpy spy;
    ASSERT_TRUE(spy.Registered());
    ASSERT_NO_FATAL_FAILURE(ConnectAndList());
    // Every allocation the call makes, on either side, fails in turn.
    for (size_t nth = 1;; ++nth) {
        // Counting starts at the arming, so this comes right before the call. The loop also relies
        // on it to clear the failure seen in the previous round.
        spy.FailAllocation(nth);
        DCP_FileInfo* record = kUntouched;
        const DCP_Status status = plugin.GetFileInfo(connection, 1, DCP_FLAG_THUMBNAIL, &record);
        if (!spy.FailureHappened()) {
            // The armed count has not run out yet; left in place, it could fail a later
            // allocation, such as one made while disconnecting.
            spy.FailAllocation(0);
            ASSERT_EQ(status, DCP_OK);
            CoTaskMemFree(record->thumbnail);
            ASSERT_EQ(plugin.FreeFileInfo(record), DCP_OK);
            break;
        }
        EXPECT_NE(status, DCP_OK) << "allocation " << nth;
        // A failure may come before the record is handed out, leaving the pointer untouched, or
        // after, and then the record must be released. Null is accepted in neither case.
        if (record != kUntouched) {
            ASSERT_NE(record, nullptr);
            EXPECT_EQ(record->thumbnail, nullptr);
            EXPECT_EQ(plugin.FreeFileInfo(record), DCP_OK);
        }
    }
    // Checked once after all rounds, so a block leaked by any single failed allocation shows up
    // here.
    DisconnectExpectingNothingLeft(spy);
}

}  // namespace
