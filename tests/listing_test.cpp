// DCP_GetDirInfo and DCP_FreeDirInfo through the loaded module and the
// simulated camera library: what the host receives, what the picture table
// becomes, and every block released once, on the failure paths too.
#include <gtest/gtest.h>

#include <windows.h>
#include <objbase.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "camera_fixture.h"
#include "malloc_spy.h"
#include "unique_owner.h"

namespace {

const char kDirSpec[] = "\\";

class ListingTest : public WatchedCameraFixture {
protected:
    void TearDown() override {
        SimCam_SetQuirks(nullptr);
        WatchedCameraFixture::TearDown();
    }

    DCP_Status List(DCP_DirInfo** listing) { return plugin.GetDirInfo(connection, kDirSpec, listing); }

    // The handles the next disconnect passes to ReleasePicture, in order.
    // `released` is what the library answers for each: a picture it no longer
    // holds gives its own failure, which the disconnect does not look at.
    std::vector<std::string> ReleasesAtDisconnect(const std::vector<PictureHandle>& table, long long released) {
        std::vector<std::string> lines;
        for (PictureHandle handle : table) lines.push_back(Call("ReleasePicture", {camera, handle}, released));
        lines.push_back(Call("CloseCamera", {camera}, 0));
        lines.push_back("StopLibrary() -> 0");
        return lines;
    }
    void DisconnectExpecting(const std::vector<PictureHandle>& table, long long released = 0) {
        ClearLog();
        Disconnect();
        EXPECT_EQ(Log(), ReleasesAtDisconnect(table, released));
    }
};

// A listing entry as the host must see it: the name, kind 5, mark 35 and
// every other byte zero.
void ExpectListingEntry(const DCP_FileInfo& entry, const std::string& name) {
    ASSERT_NE(entry.name, nullptr);
    EXPECT_EQ(entry.name, name);
    EXPECT_EQ(entry.kind, DCP_FILEINFO_KIND);
    EXPECT_EQ(entry.mark, DCP_MARK_LISTING);
    DCP_FileInfo rest = entry;
    rest.name = nullptr;
    rest.kind = 0;
    rest.mark = 0;
    EXPECT_TRUE(AllBytesZero(&rest, sizeof rest));
}

// Size of a task-allocator block, as the allocator itself records it.
size_t BlockSize(void* block) {
    common::UniqueCom<IMalloc> malloc;
    if (FAILED(CoGetMalloc(1, malloc.Receive()))) return 0;
    const size_t size = malloc->GetSize(block);
    return size;
}

// ---- Arguments -----------------------------------------------------------------

struct BadListing : Described {
    bool nullConnection;
    bool nullDirSpec;
    bool nullOut;
};

class BadListingTest : public ListingTest, public ::testing::WithParamInterface<BadListing> {};

TEST_P(BadListingTest, IsRefusedBeforeTheLibraryIsAsked) {
    ASSERT_NO_FATAL_FAILURE(Connect());
    ClearLog();
    const BadListing& c = GetParam();
    auto* untouched = reinterpret_cast<DCP_DirInfo*>(0x1234);
    DCP_DirInfo* out = untouched;
    EXPECT_EQ(plugin.GetDirInfo(c.nullConnection ? nullptr : connection, c.nullDirSpec ? nullptr : kDirSpec,
                                c.nullOut ? nullptr : &out),
              DCP_BAD_PARAM);
    EXPECT_EQ(out, untouched);
    EXPECT_TRUE(Log().empty());
    EXPECT_FALSE(IndexValid(1));
}

INSTANTIATE_TEST_SUITE_P(Arguments, BadListingTest,
                         ::testing::Values(BadListing{"null connection", true, false, false},
                                           BadListing{"null dirSpec", false, true, false},
                                           BadListing{"null out-pointer", false, false, true}));

TEST_F(ListingTest, FreeRefusesNull) { EXPECT_EQ(plugin.FreeDirInfo(nullptr), DCP_BAD_PARAM); }

TEST_F(ListingTest, DirSpecIsNeverRead) {
    ASSERT_NO_FATAL_FAILURE(Connect());
    // Any non-null value will do: the module must not look behind it.
    DCP_DirInfo* listing = nullptr;
    ASSERT_EQ(plugin.GetDirInfo(connection, reinterpret_cast<const void*>(0x10), &listing), DCP_OK);
    EXPECT_EQ(listing->count, 3);
    EXPECT_EQ(plugin.FreeDirInfo(listing), DCP_OK);
}

// ---- Listings ------------------------------------------------------------------

TEST_F(ListingTest, ThreePicturesInTheLibrarysOrder) {
    ASSERT_NO_FATAL_FAILURE(Connect());
    ClearLog();
    DCP_DirInfo* listing = nullptr;
    ASSERT_EQ(List(&listing), DCP_OK);
    ASSERT_NE(listing, nullptr);
    EXPECT_EQ(listing->reserved, 0);
    ASSERT_EQ(listing->count, 3);
    ASSERT_NE(listing->indices, nullptr);
    ASSERT_NE(listing->entries, nullptr);
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(listing->indices[i], i + 1);
        ExpectListingEntry(listing->entries[i], pictures[static_cast<size_t>(i)].name);
        // A name copy is exactly its length plus the terminator.
        EXPECT_EQ(BlockSize(listing->entries[i].name), pictures[static_cast<size_t>(i)].name.size() + 1);
    }
    EXPECT_EQ(Log(),
              (std::vector<std::string>{
                  Call("ListPictures", {camera}, 0), Call("GetPictureName", {camera, handles[0]}, 0),
                  Call("GetPictureName", {camera, handles[1]}, 0), Call("GetPictureName", {camera, handles[2]}, 0)}));
    EXPECT_FALSE(IndexValid(0));
    EXPECT_TRUE(IndexValid(1));
    EXPECT_TRUE(IndexValid(3));
    EXPECT_FALSE(IndexValid(4));
    EXPECT_FALSE(IndexValid(-1));

    // The connection keeps the table; the listing goes back whole.
    const size_t live = spy->LiveBlocks();
    EXPECT_EQ(plugin.FreeDirInfo(listing), DCP_OK);
    EXPECT_EQ(spy->LiveBlocks(), live - 6);  // record, two arrays, three names
    DisconnectExpecting(handles);
}

TEST_F(ListingTest, AnEmptyCameraGivesAnEmptyListing) {
    UsePictures({});
    ASSERT_NO_FATAL_FAILURE(Connect());
    const size_t live = spy->LiveBlocks();
    DCP_DirInfo* listing = nullptr;
    ASSERT_EQ(List(&listing), DCP_OK);
    ASSERT_NE(listing, nullptr);
    EXPECT_EQ(listing->reserved, 0);
    EXPECT_EQ(listing->count, 0);
    EXPECT_EQ(listing->indices, nullptr);
    EXPECT_EQ(listing->entries, nullptr);
    EXPECT_EQ(spy->LiveBlocks(), live + 1);  // the record alone
    EXPECT_EQ(plugin.FreeDirInfo(listing), DCP_OK);
    EXPECT_EQ(spy->LiveBlocks(), live);
    EXPECT_FALSE(IndexValid(1));
    DisconnectExpecting({});
}

TEST_F(ListingTest, AnEmptyListingEmptiesTheTable) {
    ASSERT_NO_FATAL_FAILURE(ConnectAndList());
    const size_t withTable = spy->LiveBlocks();
    UsePictures({});
    DCP_DirInfo* listing = nullptr;
    ClearLog();
    ASSERT_EQ(List(&listing), DCP_OK);
    EXPECT_FALSE(Logged("ReleasePicture("));
    EXPECT_EQ(listing->count, 0);
    EXPECT_EQ(plugin.FreeDirInfo(listing), DCP_OK);
    // The old table's storage went; its indices no longer name anything, and
    // its handles are not released at disconnect, as with any replaced table.
    EXPECT_EQ(spy->LiveBlocks(), withTable - 1);
    EXPECT_FALSE(IndexValid(1));
    DisconnectExpecting({});
}

TEST_F(ListingTest, ASecondListingReplacesTheTableAndTheFirstStaysReadable) {
    ASSERT_NO_FATAL_FAILURE(Connect());
    DCP_DirInfo* first = nullptr;
    ASSERT_EQ(List(&first), DCP_OK);
    const std::vector<TestPicture> firstPictures = pictures;

    UsePictures({MakeTestPicture(7), MakeTestPicture(8)});
    const size_t live = spy->LiveBlocks();
    DCP_DirInfo* second = nullptr;
    ClearLog();
    ASSERT_EQ(List(&second), DCP_OK);
    EXPECT_FALSE(Logged("ReleasePicture(")) << "the replaced table's handles stay with the library";
    ASSERT_EQ(second->count, 2);
    ExpectListingEntry(second->entries[0], pictures[0].name);
    ExpectListingEntry(second->entries[1], pictures[1].name);
    // New listing (record, arrays, two names) and table in, old table out.
    EXPECT_EQ(spy->LiveBlocks(), live + 5 + 1 - 1);
    EXPECT_TRUE(IndexValid(2));
    EXPECT_FALSE(IndexValid(3));

    ASSERT_EQ(first->count, 3);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(first->indices[i], i + 1);
        ExpectListingEntry(first->entries[i], firstPictures[static_cast<size_t>(i)].name);
    }
    EXPECT_EQ(plugin.FreeDirInfo(first), DCP_OK);
    EXPECT_EQ(plugin.FreeDirInfo(second), DCP_OK);
    // Only the table in force is released to the library.
    DisconnectExpecting(handles);
}

TEST_F(ListingTest, AListingOutlivesItsConnection) {
    ASSERT_NO_FATAL_FAILURE(Connect());
    DCP_DirInfo* listing = nullptr;
    ASSERT_EQ(List(&listing), DCP_OK);
    Disconnect();
    ASSERT_EQ(listing->count, 3);
    ExpectListingEntry(listing->entries[2], pictures[2].name);
    EXPECT_EQ(plugin.FreeDirInfo(listing), DCP_OK);
}

// ---- Names ---------------------------------------------------------------------

struct NameCase : Described {
    size_t length;    // of the camera's name
    size_t expected;  // of the name in the listing
};

class ListingNameTest : public ListingTest, public ::testing::WithParamInterface<NameCase> {};

TEST_P(ListingNameTest, NamesAreKeptToFiftyOneCharacters) {
    TestPicture picture = MakeTestPicture(1);
    picture.name.clear();
    for (size_t i = 0; i < GetParam().length; ++i) picture.name += static_cast<char>('A' + i % 26);
    UsePictures({picture});
    ASSERT_NO_FATAL_FAILURE(Connect());
    DCP_DirInfo* listing = nullptr;
    ASSERT_EQ(List(&listing), DCP_OK);
    ASSERT_EQ(listing->count, 1);
    ExpectListingEntry(listing->entries[0], picture.name.substr(0, GetParam().expected));
    EXPECT_EQ(BlockSize(listing->entries[0].name), GetParam().expected + 1);
    EXPECT_EQ(plugin.FreeDirInfo(listing), DCP_OK);
}

INSTANTIATE_TEST_SUITE_P(Lengths, ListingNameTest,
                         ::testing::Values(NameCase{"empty", 0, 0}, NameCase{"one", 1, 1}, NameCase{"fifty", 50, 50},
                                           NameCase{"fifty-one", 51, 51}, NameCase{"fifty-two", 52, 51},
                                           NameCase{"three hundred", 300, 51}));

TEST_F(ListingTest, AnUnterminatedNameIsCutAtFiftyOne) {
    const SimQuirks quirks = kSimQuirksOff.WithNameLength(120);
    SimCam_SetQuirks(&quirks);
    ASSERT_NO_FATAL_FAILURE(Connect());
    DCP_DirInfo* listing = nullptr;
    ASSERT_EQ(List(&listing), DCP_OK);
    ASSERT_EQ(listing->count, 3);
    for (int i = 0; i < 3; ++i) ExpectListingEntry(listing->entries[i], std::string(51, 'n'));
    EXPECT_EQ(plugin.FreeDirInfo(listing), DCP_OK);
}

// ---- Failures ------------------------------------------------------------------

// A failed name read leaves the host the listing as far as it came: entries
// before the failure complete, the failed one and later ones as constructed,
// index slots set up to the failed one, and the table already replaced.
class NameFailureTest : public ListingTest, public ::testing::WithParamInterface<int> {};

TEST_P(NameFailureTest, LeavesThePartialListingWithTheHost) {
    const int failed = GetParam();  // 0-based picture whose name read fails
    ASSERT_NO_FATAL_FAILURE(Connect());
    SimCam_FailCall(kOrdinalGetPictureName, failed + 1, -1018);
    ClearLog();
    DCP_DirInfo* listing = nullptr;
    EXPECT_EQ(List(&listing), DCP_ERROR);
    ASSERT_NE(listing, nullptr);
    ASSERT_EQ(listing->count, 3);
    ASSERT_NE(listing->indices, nullptr);
    ASSERT_NE(listing->entries, nullptr);
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(listing->indices[i], i <= failed ? i + 1 : 0);
        if (i < failed) {
            ExpectListingEntry(listing->entries[i], pictures[static_cast<size_t>(i)].name);
        } else {
            EXPECT_TRUE(AllBytesZero(&listing->entries[i], sizeof(DCP_FileInfo)));
        }
    }
    // No name was asked for after the failure.
    EXPECT_EQ(Log().size(), static_cast<size_t>(1 + failed + 1));
    EXPECT_TRUE(IndexValid(3));
    EXPECT_EQ(plugin.FreeDirInfo(listing), DCP_OK);
    DisconnectExpecting(handles);
}

INSTANTIATE_TEST_SUITE_P(Picture, NameFailureTest, ::testing::Values(0, 1, 2));

TEST_F(ListingTest, AFailedListLeavesEverythingAsItWas) {
    ASSERT_NO_FATAL_FAILURE(ConnectAndList());
    const std::vector<PictureHandle> table = handles;
    UsePictures({MakeTestPicture(9)});
    SimCam_FailCall(kOrdinalListPictures, 1, -1014);
    auto* untouched = reinterpret_cast<DCP_DirInfo*>(0x1234);
    DCP_DirInfo* out = untouched;
    EXPECT_EQ(List(&out), DCP_ERROR);
    EXPECT_EQ(out, untouched);
    EXPECT_TRUE(IndexValid(3));
    DisconnectExpecting(table, -1013);  // pictures the camera no longer holds
}

class BadCountTest : public ListingTest, public ::testing::WithParamInterface<CountCase> {};

// A count the array cannot back is refused with nothing handed out and the
// connection as it was; any array the library gave is released.
TEST_P(BadCountTest, IsRefusedAndTheConnectionKeepsItsTable) {
    ASSERT_NO_FATAL_FAILURE(ConnectAndList());
    const std::vector<PictureHandle> table = handles;
    const size_t live = spy->LiveBlocks();
    const SimQuirks quirks = kSimQuirksOff.WithListCount(GetParam().count).WithListNullArray(GetParam().nullArray);
    SimCam_SetQuirks(&quirks);
    ClearLog();
    auto* untouched = reinterpret_cast<DCP_DirInfo*>(0x1234);
    DCP_DirInfo* out = untouched;
    EXPECT_EQ(List(&out), DCP_ERROR);
    EXPECT_EQ(out, untouched);
    EXPECT_EQ(Log(), (std::vector<std::string>{Call("ListPictures", {camera}, 0)}));
    EXPECT_EQ(spy->LiveBlocks(), live);
    SimCam_SetQuirks(nullptr);
    EXPECT_TRUE(IndexValid(3));
    DisconnectExpecting(table);
}

INSTANTIATE_TEST_SUITE_P(Counts, BadCountTest,
                         ::testing::Values(CountCase{"count -1", -1, false},
                                           CountCase{"count INT32_MIN + 1", INT32_MIN + 1, false},
                                           CountCase{"count -1 and a null array", -1, true},
                                           CountCase{"count 3 and a null array", 3, true},
                                           CountCase{"count 1 and a null array", 1, true}));

TEST_F(ListingTest, ACountOfZeroWithAnArrayReleasesTheArray) {
    ASSERT_NO_FATAL_FAILURE(ConnectAndList());
    const size_t live = spy->LiveBlocks();
    const SimQuirks quirks = kSimQuirksOff.WithListCount(0);
    SimCam_SetQuirks(&quirks);
    DCP_DirInfo* listing = nullptr;
    ASSERT_EQ(List(&listing), DCP_OK);
    EXPECT_EQ(listing->count, 0);
    EXPECT_EQ(plugin.FreeDirInfo(listing), DCP_OK);
    EXPECT_EQ(spy->LiveBlocks(), live - 1);  // the old table; the new array went too
    EXPECT_FALSE(IndexValid(1));
    DisconnectExpecting({});
}

// ---- A library that lies ---------------------------------------------------------

// A count beyond the handle array, or the table in force handed over again.
// `kept`: the call fails, nothing reaches the host and the table in force
// stays; otherwise the listing succeeds with `count` and leaves that many
// pictures in the table. Either way no block is released twice (the
// fixture's spy) and none is left behind.
struct LyingListing : Described {
    int32_t action;
    int32_t arg;
    bool kept;
    int32_t count;
};

class LyingListingTest : public ListingTest, public ::testing::WithParamInterface<LyingListing> {};

TEST_P(LyingListingTest, NeitherReadsPastTheArrayNorReleasesTheTableInForce) {
    ASSERT_NO_FATAL_FAILURE(ConnectAndList());
    const std::vector<PictureHandle> table = handles;
    SimCam_ArmAction(kOrdinalListPictures, 1, GetParam().action, GetParam().arg);
    ClearLog();
    auto* untouched = reinterpret_cast<DCP_DirInfo*>(0x1234);
    DCP_DirInfo* out = untouched;
    if (GetParam().kept) {
        EXPECT_EQ(List(&out), DCP_ERROR);
        EXPECT_EQ(out, untouched);
        EXPECT_EQ(Log(), (std::vector<std::string>{Call("ListPictures", {camera}, 0)}));
        EXPECT_TRUE(IndexValid(3));
        EXPECT_FALSE(IndexValid(4));
        DisconnectExpecting(table);
        return;
    }
    ASSERT_EQ(List(&out), DCP_OK);
    ASSERT_NE(out, nullptr);
    EXPECT_EQ(out->count, GetParam().count);
    EXPECT_EQ(plugin.FreeDirInfo(out), DCP_OK);
    EXPECT_EQ(IndexValid(1), GetParam().count > 0);
    DisconnectExpecting(std::vector<PictureHandle>(table.begin(), table.begin() + GetParam().count));
}

INSTANTIATE_TEST_SUITE_P(
    Lies, LyingListingTest,
    ::testing::Values(LyingListing{"count 1 beyond the array", SIM_ACTION_COUNT_BEYOND_ARRAY, 1, true, 0},
                      LyingListing{"count 65536 beyond the array", SIM_ACTION_COUNT_BEYOND_ARRAY, 65536, true, 0},
                      LyingListing{"count 16000000 beyond the array", SIM_ACTION_COUNT_BEYOND_ARRAY, 16000000, true, 0},
                      LyingListing{"the table in force again, count 0", SIM_ACTION_ARRAY_AGAIN, 0, false, 0},
                      LyingListing{"the table in force again, count -1", SIM_ACTION_ARRAY_AGAIN, -1, true, 0},
                      LyingListing{"the table in force again, count 4", SIM_ACTION_ARRAY_AGAIN, 4, true, 0},
                      LyingListing{"the table in force again, count 3", SIM_ACTION_ARRAY_AGAIN, 3, false, 3},
                      LyingListing{"the table in force again, count 2", SIM_ACTION_ARRAY_AGAIN, 2, false, 2}));

// ---- Out of memory ---------------------------------------------------------------

// Every allocation a listing makes, the module's and the library's, is made
// to fail in turn. The call fails with DCP_ERROR. Either nothing reached the
// host and the previous table stays in force, or (a name copy failed) the
// host holds the partial listing and the new table is in force; nothing is
// left unreleased either way.
TEST_F(ListingTest, ListingSurvivesEachAllocationFailing) {
    ASSERT_NO_FATAL_FAILURE(Connect());
    const std::vector<TestPicture> two = {MakeTestPicture(1), MakeTestPicture(2)};
    const std::vector<TestPicture> three = {MakeTestPicture(3), MakeTestPicture(4), MakeTestPicture(5)};
    UsePictures(three);
    const size_t before = spy->Allocations();
    DCP_DirInfo* probe = nullptr;
    ASSERT_EQ(List(&probe), DCP_OK);
    const size_t allocations = spy->Allocations() - before;
    ASSERT_EQ(plugin.FreeDirInfo(probe), DCP_OK);
    ASSERT_GE(allocations, 6u);  // record, two arrays, three names; and the library's

    std::vector<PictureHandle> inForce;
    long long released = 0;
    for (size_t nth = 1; nth <= allocations; ++nth) {
        SCOPED_TRACE("allocation " + std::to_string(nth) + " of " + std::to_string(allocations));
        // A two-picture table in force, and three pictures on the camera.
        UsePictures(two);
        DCP_DirInfo* first = nullptr;
        ASSERT_EQ(List(&first), DCP_OK);
        ASSERT_EQ(plugin.FreeDirInfo(first), DCP_OK);
        const std::vector<PictureHandle> previous = handles;
        UsePictures(three);

        const size_t live = spy->LiveBlocks();
        spy->FailAllocation(nth);
        auto* untouched = reinterpret_cast<DCP_DirInfo*>(0x1234);
        DCP_DirInfo* out = untouched;
        EXPECT_EQ(List(&out), DCP_ERROR);
        EXPECT_TRUE(spy->FailureHappened());
        if (out == untouched) {
            EXPECT_EQ(spy->LiveBlocks(), live);
            EXPECT_TRUE(IndexValid(2));
            EXPECT_FALSE(IndexValid(3));
            inForce = previous;
            released = -1013;  // no longer on the camera
        } else {
            ASSERT_NE(out, nullptr);
            EXPECT_EQ(out->count, 3);
            EXPECT_TRUE(IndexValid(3));
            EXPECT_EQ(plugin.FreeDirInfo(out), DCP_OK);
            inForce = handles;
            released = 0;
        }
        EXPECT_EQ(spy->DoubleReleases(), 0u);
    }
    DisconnectExpecting(inForce, released);
}

}  // namespace
