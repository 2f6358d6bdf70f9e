// The host tool's text work on its own: the command-line scanner, index
// lists, file-name patterns and progress lines; and the bounds it puts on
// the camera library's blocks.
#include <gtest/gtest.h>
#include <objbase.h>

#include <cstring>

#include "camera_blocks.h"
#include "index_list.h"
#include "name_pattern.h"
#include "unique_names.h"
#include "option_scanner.h"
#include "progress_line.h"
#include "shown_names.h"
#include "unique_owner.h"

namespace {

// ---- Command line ---------------------------------------------------------

const std::vector<OptionSpec> kGlobal = {
    {"--module", nullptr, "PATH", ""}, {"--quiet", "-q", nullptr, ""}, {"--verbose", "-v", nullptr, ""}};
const std::vector<CommandSyntax> kCommands = {
    {"get", "N FILE", "", {{"--force", nullptr, nullptr, ""}, {"--name", nullptr, "PATTERN", ""}}},
    {"error", "CODE", "", {}},
    {"list", "", "", {{"--long", nullptr, nullptr, ""}}},
};

struct ScanCase {
    std::vector<std::string> args;
    const char* command;   // null: none
    std::string options;   // "name=value;..." in order of name
    std::string operands;  // joined with '|'
    bool help;
};

class ScanTest : public ::testing::TestWithParam<ScanCase> {};

TEST_P(ScanTest, FindsCommandOptionsAndOperands) {
    const ScanCase& c = GetParam();
    CommandLine line;
    std::string error;
    ASSERT_TRUE(ScanCommandLine(c.args, kGlobal, kCommands, &line, &error)) << error;
    EXPECT_STREQ(line.command ? line.command->name : nullptr, c.command);
    std::string options, operands;
    for (const auto& option : line.options) options += option.first + "=" + option.second + ";";
    for (const auto& operand : line.operands) operands += (operands.empty() ? "" : "|") + operand;
    EXPECT_EQ(options, c.options);
    EXPECT_EQ(operands, c.operands);
    EXPECT_EQ(line.help, c.help);
}

INSTANTIATE_TEST_SUITE_P(
    Lines, ScanTest,
    ::testing::Values(
        ScanCase{{"get", "1", "out.jpg", "--force"}, "get", "--force=;", "1|out.jpg", false},
        ScanCase{{"--force", "get", "1", "out.jpg"}, "get", "--force=;", "1|out.jpg", false},
        ScanCase{{"--module", "x.tpx", "get", "1", "-q", "f"}, "get", "--module=x.tpx;--quiet=;", "1|f", false},
        ScanCase{{"get", "--name=%n%e", "1-3", "dir"}, "get", "--name=%n%e;", "1-3|dir", false},
        ScanCase{{"--name", "get", "get", "2", "d"}, "get", "--name=get;", "2|d", false},
        ScanCase{{"error", "-1014"}, "error", "", "-1014", false},
        ScanCase{{"error", "--", "--force"}, "error", "", "--force", false},
        ScanCase{{"get", "--", "-x.jpg", "--help"}, "get", "", "-x.jpg|--help", false},
        ScanCase{{"get", "1", "--help"}, "get", "", "1", true}, ScanCase{{"error", "-h"}, "error", "", "", true},
        ScanCase{{"--help"}, nullptr, "", "", true},
        ScanCase{{"-v", "list", "--long"}, "list", "--long=;--verbose=;", "", false},
        ScanCase{{"--", "list", "-5"}, "list", "", "-5", false}));

struct ScanFault {
    std::vector<std::string> args;
    const char* error;
};

class ScanFaultTest : public ::testing::TestWithParam<ScanFault> {};

TEST_P(ScanFaultTest, IsAUsageErrorThatSaysWhy) {
    CommandLine line;
    std::string error;
    EXPECT_FALSE(ScanCommandLine(GetParam().args, kGlobal, kCommands, &line, &error));
    EXPECT_EQ(error, GetParam().error);
}

INSTANTIATE_TEST_SUITE_P(
    Lines, ScanFaultTest,
    ::testing::Values(ScanFault{{"frobnicate"}, "unknown command 'frobnicate'"},
                      ScanFault{{"--bogus", "list"}, "unknown option '--bogus' for list (it takes --long)"},
                      ScanFault{{"--bogus"}, "unknown option '--bogus'"},
                      ScanFault{{"error", "--force", "1"}, "unknown option '--force' for error (it takes no options)"},
                      ScanFault{{"get", "1", "f", "--name"}, "--name needs PATTERN"},
                      ScanFault{{"list", "--long=yes"}, "--long takes no value"},
                      ScanFault{{"error", "-1.5"}, "unknown option '-1.5' for error (it takes no options)"}));

TEST(ParseInt32Test, TakesWholeNumbersInRangeOnly) {
    int value = 0;
    EXPECT_TRUE(ParseInt32("-2147483648", &value));
    EXPECT_EQ(value, INT32_MIN);
    for (const char* text : {"", "2147483648", "12x", " 1", "+1", "0x10", "1.0"})
        EXPECT_FALSE(ParseInt32(text, &value)) << text;
}

// ---- Index lists ------------------------------------------------------------

struct ListCase {
    const char* text;
    int count;
    std::vector<int> indices;  // empty: refused
    const char* error;
};

class IndexListTest : public ::testing::TestWithParam<ListCase> {};

TEST_P(IndexListTest, GivesTheIndicesOrSaysWhy) {
    const ListCase& c = GetParam();
    std::vector<IndexRange> ranges;
    std::vector<int> indices;
    std::string error;
    const bool parsed = ParseIndexList(c.text, &ranges, &error);
    if (parsed && IndicesOnCamera(ranges, c.count, &indices, &error)) {
        EXPECT_EQ(indices, c.indices);
        EXPECT_STREQ(c.error, "");
    } else {
        EXPECT_TRUE(c.indices.empty());
        EXPECT_EQ(error, c.error);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Lists, IndexListTest,
    ::testing::Values(
        ListCase{"3", 4, {3}, ""}, ListCase{"3-7", 9, {3, 4, 5, 6, 7}, ""}, ListCase{"2,4", 4, {2, 4}, ""},
        ListCase{"4,1-2,2", 4, {1, 2, 4}, ""}, ListCase{"4-4", 4, {4}, ""},
        ListCase{"0", 4, {}, "'0' is not a picture index (a whole number from 1)"},
        ListCase{"-2", 4, {}, "'-2' is not a picture index (a whole number from 1)"},
        ListCase{"two", 4, {}, "'two' is not a picture index (a whole number from 1)"},
        ListCase{"2,", 4, {}, "'2,' is not a picture index (a whole number from 1)"},
        ListCase{"1--3", 4, {}, "'-3' is not a picture index (a whole number from 1)"},
        ListCase{"7-3", 9, {}, "the range '7-3' runs backwards; write it '3-7'"},
        ListCase{"3-9", 4, {}, "there is no picture 5: the camera holds pictures 1 to 4 (see 'tessaly-host list')"},
        ListCase{"1,6", 4, {}, "there is no picture 6: the camera holds pictures 1 to 4 (see 'tessaly-host list')"},
        ListCase{"1", 0, {}, "there is no picture 1: the camera holds no pictures"}, ListCase{"all", 3, {1, 2, 3}, ""},
        ListCase{"all", 0, {}, ""}, ListCase{"2-", 4, {2, 3, 4}, ""}, ListCase{"4-", 4, {4}, ""},
        ListCase{"1-", 0, {}, ""}, ListCase{"3-,1", 4, {1, 3, 4}, ""},
        ListCase{"5-", 4, {}, "there is no picture 5: the camera holds pictures 1 to 4 (see 'tessaly-host list')"},
        ListCase{"-", 4, {}, "'-' is not a picture index (a whole number from 1)"},
        ListCase{"all,2", 4, {}, "'all' is not a picture index (a whole number from 1)"},
        // A huge range is refused by the count, never expanded.
        ListCase{"1-2147483647",
                 4,
                 {},
                 "there is no picture 5: the camera holds pictures 1 to 4 (see 'tessaly-host list')"}));

// ---- Name patterns ----------------------------------------------------------

FILETIME At(WORD year, WORD month, WORD day, WORD hour, WORD minute, WORD second) {
    SYSTEMTIME st = {};
    st.wYear = year, st.wMonth = month, st.wDay = day, st.wHour = hour, st.wMinute = minute, st.wSecond = second;
    FILETIME ft = {};
    SystemTimeToFileTime(&st, &ft);
    return ft;
}

TEST(NamePatternTest, FillsEveryCodeFromThePicture) {
    const PictureFacts picture{"PICT0007.JPG", At(2001, 5, 14, 9, 3, 7), 7};
    EXPECT_EQ(ExpandNamePattern("%Y%m%d-%H%M%S-%n%e", picture), "20010514-090307-PICT0007.JPG");
    EXPECT_EQ(ExpandNamePattern("%i_%n.jpeg 100%%", picture), "7_PICT0007.jpeg 100%");
    EXPECT_EQ(ExpandNamePattern("%n%e", PictureFacts{"README", {}, 1}), "README");
    EXPECT_EQ(ExpandNamePattern("%Y-%m-%d %n", PictureFacts{"no time.png", {}, 1}), "0000-00-00 no time");
}

TEST(NamePatternTest, RefusesWhatItCannotFill) {
    std::string error;
    EXPECT_TRUE(CheckNamePattern("%Y%m%d-%H%M%S-%n%e", &error));
    EXPECT_FALSE(CheckNamePattern("%Q%n", &error));
    EXPECT_EQ(error, "unknown code '%Q' in the --name pattern '%Q%n' (known: %Y %m %d %H %M %S %n %e %i %%)");
    EXPECT_FALSE(CheckNamePattern("%n%", &error));
    EXPECT_TRUE(CheckNamePattern("%Y/%m/%d/%n%e", &error));
    EXPECT_TRUE(CheckNamePattern("%Y-%m\\%n%e", &error));
    for (const char* leaves : {"../%n%e", "%Y/../../%n", "/%n%e", "\\%n", "%Y//%n", "c:/%n", "%Y/aux/%n%e", "%Y/x./%n"})
        EXPECT_FALSE(CheckNamePattern(leaves, &error)) << leaves;
    EXPECT_FALSE(CheckNamePattern("%Y/../%n%e", &error));
    EXPECT_EQ(error,
              "the --name pattern '%Y/../%n%e' names the folder '..', which would leave the folder downloaded into");
    EXPECT_FALSE(CheckNamePattern("", &error));
}

TEST(UniqueNamesTest, LaterCollisionsAreNumberedWhateverTheCase) {
    UniqueNames names;
    EXPECT_EQ(names.Claim("20010514-0930.JPG"), "20010514-0930.JPG");
    EXPECT_EQ(names.Claim("20010514-0930.jpg"), "20010514-0930-2.jpg");
    EXPECT_EQ(names.Claim("20010514-0930.JPG"), "20010514-0930-3.JPG");
    EXPECT_EQ(names.Claim("20010514-0930-2.JPG"), "20010514-0930-2-2.JPG");
    EXPECT_EQ(names.Claim("noextension"), "noextension");
    EXPECT_EQ(names.Claim("noextension"), "noextension-2");
    EXPECT_EQ(names.Claim("\xc3\x85lesund.jpg"), "\xc3\x85lesund.jpg");    // "Ålesund.jpg"
    EXPECT_EQ(names.Claim("\xc3\xa5lesund.JPG"), "\xc3\xa5lesund-2.JPG");  // "ålesund.JPG"
}

TEST(UniqueNamesTest, AFolderLetGoOfFreesItsNamesAndNoOthers) {
    UniqueNames names;
    names.Claim("2001\\IMG.JPG");
    names.Claim("2002/img.jpg");
    names.Claim("IMG.JPG");
    names.Forget("2001\\");
    EXPECT_EQ(names.Claim("2001/IMG.JPG"), "2001/IMG.JPG");
    EXPECT_EQ(names.Claim("2002\\IMG.JPG"), "2002\\IMG-2.JPG");
    EXPECT_EQ(names.Claim("img.jpg"), "img-2.jpg");
    names.Forget("");
    EXPECT_EQ(names.Claim("IMG.JPG"), "IMG.JPG");
}

// ---- Progress lines -----------------------------------------------------------

TEST(MiddleCutTest, KeepsBothEndsOnCharacterBoundaries) {
    EXPECT_EQ(MiddleCut("Holiday photo 0024.JPG", 30), "Holiday photo 0024.JPG");
    EXPECT_EQ(MiddleCut("Holiday photo 0024.JPG", 12), "Holi..24.JPG");
    EXPECT_EQ(MiddleCut("Holiday photo 0025.JPG", 12), "Holi..25.JPG");
    // "Ålesund-øya-0001.jpg": 20 characters, 22 bytes.
    const std::string norse = "\xc3\x85lesund-\xc3\xb8ya-0001.jpg";
    EXPECT_EQ(TextColumns(norse), 20u);
    EXPECT_EQ(MiddleCut(norse, 11), "\xc3\x85le..01.jpg");
    EXPECT_EQ(TextColumns(MiddleCut(norse, 11)), 11u);
}

struct WidthCase {
    int columns;
    const char* line;
};

class ProgressLineTest : public ::testing::TestWithParam<WidthCase> {};

TEST_P(ProgressLineTest, FitsTheWidth) {
    const ProgressFigures halfway{1363149, 2726297, 400};  // 1.3 of 2.6 MiB in 0.4 s
    const std::string line = RenderProgressLine("[24/41] ", "Holiday photo 0024.JPG", halfway, GetParam().columns);
    EXPECT_EQ(line, GetParam().line);
    EXPECT_LE(TextColumns(line), static_cast<size_t>(GetParam().columns - 1));
}

INSTANTIATE_TEST_SUITE_P(
    Widths, ProgressLineTest,
    ::testing::Values(
        WidthCase{120,
                  "[24/41] Holiday photo 0024.JPG [###############...............]  50%  1.3/2.6 MiB  3.2 MiB/s  "
                  "0:01 left"},
        WidthCase{80, "[24/41] Holida..o 0024.JPG [#####.....]  50%  1.3/2.6 MiB  3.2 MiB/s  0:01 left"},
        WidthCase{50, "[24/41] Holiday photo 0024.JPG [#####......]  50%"},
        WidthCase{40, "[24/41] Holiday photo 0024.JPG  50%"}, WidthCase{30, "[24/41] Holid.. 0024.JPG  50%"},
        WidthCase{12, "[24..G  50%"}));

TEST(ProgressLineTest, StartsWithoutARateAndEndsFull) {
    EXPECT_EQ(RenderProgressLine("", "a.jpg", ProgressFigures{0, 1000, 0}, 60),
              "a.jpg [..............]   0%  0/1000 bytes  --/s  --:-- left");
    EXPECT_EQ(RenderProgressLine("", "empty.jpg", ProgressFigures{0, 0, 5}, 40),
              "empty.jpg [###########] 100%  0/0 bytes");
}

TEST(FinalLineTest, SaysHowMuchHowFastAndHowItEnded) {
    const ProgressFigures done{12582912, 12582912, 3000};
    EXPECT_EQ(RenderFinalLine("[2/4] ", "PICT0002.JPG", done, "done", 0),
              "[2/4] PICT0002.JPG  12.0 MiB in 3.0 s (4.0 MiB/s), done");
    // Narrower, the rate goes before the name is cut; then the amount.
    EXPECT_EQ(RenderFinalLine("[2/4] ", "Holiday photo 0024.JPG", done, "done", 60),
              "[2/4] Holid.. 0024.JPG  12.0 MiB in 3.0 s (4.0 MiB/s), done");
    EXPECT_EQ(RenderFinalLine("[2/4] ", "Holiday photo 0024.JPG", done, "done", 55),
              "[2/4] Holiday photo 0024.JPG  12.0 MiB in 3.0 s, done");
    EXPECT_EQ(RenderFinalLine("[2/4] ", "Holiday photo 0024.JPG", done, "done", 50),
              "[2/4] Holida..o 0024.JPG  12.0 MiB in 3.0 s, done");
    EXPECT_EQ(RenderFinalLine("[2/4] ", "Holiday photo 0024.JPG", done, "done", 30), "[2/4] Holida.. 0024.JPG, done");
    EXPECT_EQ(RenderFinalLine("", "a.jpg", ProgressFigures{0, 100, 10}, "interrupted", 0),
              "a.jpg  0 bytes in 0.0 s, interrupted");
}

// ---- Camera blocks ------------------------------------------------------

struct ThumbnailCase {
    const char* name;
    size_t blockSize;     // 0: not from the task allocator (a stack buffer of 64 bytes)
    uint32_t headerSays;  // the length word after "BM"
    size_t wanted;        // 0: refused
    const char* why;      // part of the reason when refused
};

void PrintTo(const ThumbnailCase& c, std::ostream* os) { *os << c.name; }

class ThumbnailLengthTest : public ::testing::TestWithParam<ThumbnailCase> {};

TEST_P(ThumbnailLengthTest, IsBoundedByTheBlockAndTheHeader) {
    const ThumbnailCase& c = GetParam();
    unsigned char stack[64] = {};
    common::UniqueTaskMem<unsigned char> task(
        c.blockSize != 0 ? static_cast<unsigned char*>(CoTaskMemAlloc(c.blockSize)) : nullptr);
    unsigned char* block = c.blockSize != 0 ? task.Get() : stack;
    ASSERT_NE(block, nullptr);
    const unsigned char header[6] = {'B',
                                     'M',
                                     static_cast<unsigned char>(c.headerSays),
                                     static_cast<unsigned char>(c.headerSays >> 8),
                                     static_cast<unsigned char>(c.headerSays >> 16),
                                     static_cast<unsigned char>(c.headerSays >> 24)};
    std::memcpy(block, header, std::min<size_t>(sizeof header, c.blockSize != 0 ? c.blockSize : sizeof stack));
    std::string why;
    EXPECT_EQ(ThumbnailLength(block, &why), c.wanted);
    if (c.wanted == 0) {
        EXPECT_NE(why.find(c.why), std::string::npos) << why;
    }
}

INSTANTIATE_TEST_SUITE_P(Blocks, ThumbnailLengthTest,
                         ::testing::Values(ThumbnailCase{"six_bytes_saying_64k", 6, 65536, 0,
                                                         "says 65536 bytes, but the camera library handed over 6"},
                                           ThumbnailCase{"header_one_past_block", 100, 101, 0, "handed over 100"},
                                           ThumbnailCase{"header_fills_block", 100, 100, 100, ""},
                                           ThumbnailCase{"header_within_block", 100, 60, 60, ""},
                                           ThumbnailCase{"too_short_for_a_header", 4, 0, 0, "cannot be told"},
                                           ThumbnailCase{"block_unknown_to_the_allocator", 0, 60, 60, ""}),
                         [](const ::testing::TestParamInfo<ThumbnailCase>& info) {
                             return std::string(info.param.name);
                         });

TEST(TaskBlockSizeTest, KnowsTaskBlocksOnly) {
    common::UniqueTaskMem<char> block(static_cast<char*>(CoTaskMemAlloc(1234)));
    EXPECT_EQ(TaskBlockSize(block.Get()), 1234u);
    char stack[16];
    EXPECT_EQ(TaskBlockSize(stack), kUnknownBlockSize);
    EXPECT_EQ(TaskBlockSize(nullptr), kUnknownBlockSize);
}

// ---- Names as shown ---------------------------------------------------

struct ShownCase {
    const char* name;
    std::string raw;
    std::string shown;
};

void PrintTo(const ShownCase& c, std::ostream* os) { *os << c.name; }

class ShownNameTest : public ::testing::TestWithParam<ShownCase> {};

TEST_P(ShownNameTest, SpellsOutControlsAndBackslashes) { EXPECT_EQ(ShownName(GetParam().raw), GetParam().shown); }

INSTANTIATE_TEST_SUITE_P(
    Names, ShownNameTest,
    ::testing::Values(ShownCase{"plain", "PICT0001.JPG", "PICT0001.JPG"},
                      ShownCase{"terminal_title", "\x1B]0;owned\x07.jpg", "\\x1B]0;owned\\x07.jpg"},
                      ShownCase{"clear_screen", "\x1B[2J.jpg", "\\x1B[2J.jpg"},
                      ShownCase{"fake_line", "a\r    9  b.jpg\n", "a\\x0D    9  b.jpg\\x0A"},
                      ShownCase{"tab_and_del", "a\tb\x7F", "a\\x09b\\x7F"},
                      ShownCase{"c1_from_the_code_page", "a\xC2\x81\xC2\x9F.jpg", "a\\x81\\x9F.jpg"},
                      ShownCase{"not_c1", "\xC2\xA0\xC3\x9C\xC2\xB9", "\xC2\xA0\xC3\x9C\xC2\xB9"},
                      ShownCase{"backslash", "a\\x41.jpg", "a\\\\x41.jpg"}),
    [](const ::testing::TestParamInfo<ShownCase>& info) { return std::string(info.param.name); });

}  // namespace
