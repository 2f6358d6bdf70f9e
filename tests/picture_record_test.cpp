// The picture record as the host receives it from DCP_GetFileInfo: the
// camera's attribute words crossed over, its clock reading converted with no
// time-zone shift, and DCP_FreeFileInfo. CTest runs this program in a zone
// away from UTC, so that a shift would show.
#include <gtest/gtest.h>

#include <windows.h>

#include <memory>
#include <string>

#include "camera_fixture.h"
#include "malloc_spy.h"

namespace {

class PictureRecordTest : public WatchedCameraFixture {
protected:
    // The record DCP_GetFileInfo hands out for a camera picture with `info`.
    void RecordFor(const CameraPictureInfo& info, DCP_FileInfo* out) {
        TestPicture picture = MakeTestPicture(1);
        picture.info = info;
        UsePictures({picture});
        ASSERT_NO_FATAL_FAILURE(ConnectAndList());
        DCP_FileInfo* record = nullptr;
        ASSERT_EQ(plugin.GetFileInfo(connection, 1, 0, &record), DCP_OK);
        ASSERT_NE(record, nullptr);
        *out = *record;
        EXPECT_EQ(plugin.FreeFileInfo(record), DCP_OK);
    }
};

uint64_t Ticks(const FILETIME& time) { return (static_cast<uint64_t>(time.dwHighDateTime) << 32) | time.dwLowDateTime; }

TEST_F(PictureRecordTest, TheAttributeWordsCrossOver) {
    CameraPictureInfo info = {};
    info.size = 123456;
    info.attrWord0 = 1;  // offset 44
    info.attrWord1 = 2;  // offset 48
    info.attrWord2 = 3;  // offset 52
    // The library's own bytes around them are not read.
    for (auto& b : info.libraryHead) b = 0xEE;
    for (auto& b : info.libraryMiddle) b = 0xEE;
    for (auto& b : info.libraryTail) b = 0xEE;
    DCP_FileInfo record = {};
    ASSERT_NO_FATAL_FAILURE(RecordFor(info, &record));
    EXPECT_EQ(record.size, 123456u);
    EXPECT_EQ(record.attr1, 2u);
    EXPECT_EQ(record.attr2, 3u);
    EXPECT_EQ(record.attr3, 1u);
    EXPECT_EQ(record.reserved, 0);
    EXPECT_EQ(record.name, nullptr);
    EXPECT_EQ(record.kind, DCP_FILEINFO_KIND);
    EXPECT_EQ(record.extraText, nullptr);
    EXPECT_EQ(record.mark, DCP_MARK_SINGLE);
    EXPECT_EQ(record.thumbnail, nullptr);
}

struct TimeCase {
    const char* what;
    SYSTEMTIME time;    // year, month, day of week, day, hour, minute, second, ms
    uint64_t expected;  // 100-ns ticks since 1 January 1601, UTC; 0 = no date
};

void PrintTo(const TimeCase& c, std::ostream* os) { *os << c.what; }

class TimeTest : public PictureRecordTest, public ::testing::WithParamInterface<TimeCase> {};

TEST_P(TimeTest, TheCameraClockIsTakenAsItReads) {
    CameraPictureInfo info = {};
    info.time = GetParam().time;
    DCP_FileInfo record = {};
    ASSERT_NO_FATAL_FAILURE(RecordFor(info, &record));
    EXPECT_EQ(Ticks(record.time), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Readings, TimeTest,
    ::testing::Values(
        TimeCase{"2000-01-01 midnight", {2000, 1, 6, 1, 0, 0, 0, 0}, 125911584000000000ull},
        TimeCase{"day of week plays no part", {2000, 1, 2, 1, 0, 0, 0, 0}, 125911584000000000ull},
        TimeCase{"leap day, last millisecond", {2024, 2, 4, 29, 23, 59, 59, 999}, 133537247999990000ull},
        TimeCase{"first millisecond of 1601", {1601, 1, 1, 1, 0, 0, 0, 1}, 10000ull},
        TimeCase{"all members zero", {0, 0, 0, 0, 0, 0, 0, 0}, 0},
        TimeCase{"before 1601", {1600, 12, 0, 31, 23, 59, 59, 0}, 0},
        TimeCase{"month 0", {2000, 0, 0, 1, 0, 0, 0, 0}, 0}, TimeCase{"month 13", {2000, 13, 0, 1, 0, 0, 0, 0}, 0},
        TimeCase{"day 0", {2000, 1, 0, 0, 0, 0, 0, 0}, 0}, TimeCase{"day 32", {2000, 1, 0, 32, 0, 0, 0, 0}, 0},
        TimeCase{"minute 60", {2000, 1, 0, 1, 0, 60, 0, 0}, 0}, TimeCase{"hour 24", {2000, 1, 0, 1, 24, 0, 0, 0}, 0},
        TimeCase{"millisecond 1000", {2000, 1, 0, 1, 0, 0, 0, 1000}, 0}));

TEST_F(PictureRecordTest, TheConversionIgnoresTheLocalZone) {
    TIME_ZONE_INFORMATION zone = {};
    GetTimeZoneInformation(&zone);
    if (zone.Bias == 0) GTEST_SKIP() << "runs in UTC here; CTest sets TZ to a zone away from it";
    CameraPictureInfo info = {};
    info.time = {2000, 1, 6, 1, 0, 0, 0, 0};
    DCP_FileInfo record = {};
    ASSERT_NO_FATAL_FAILURE(RecordFor(info, &record));
    EXPECT_EQ(Ticks(record.time), 125911584000000000ull);
}

TEST_F(PictureRecordTest, FreeFileInfoRefusesNull) { EXPECT_EQ(plugin.FreeFileInfo(nullptr), DCP_BAD_PARAM); }

}  // namespace
