// The module frame and its messages, driven through the loaded Tessaly.tpx.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "camera_messages.h"
#include "malloc_spy.h"
#include "plugin_under_test.h"

namespace {

class FrameTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(plugin.Load()) << "Tessaly.tpx must sit beside the test program"; }
    void TearDown() override { plugin.Unload(); }
    PluginUnderTest plugin;
};

bool AllZero(const void* bytes, size_t size) {
    const auto* p = static_cast<const unsigned char*>(bytes);
    for (size_t i = 0; i < size; ++i)
        if (p[i] != 0) return false;
    return true;
}

TEST_F(FrameTest, DescriptorIsAllZeroBeforeInitAndFilledInPlaceAfter) {
    DCP_PlugInInfo* before = nullptr;
    ASSERT_EQ(plugin.GetPlugInInfo(&before), DCP_OK);
    ASSERT_NE(before, nullptr);
    EXPECT_TRUE(AllZero(before, sizeof *before));

    EXPECT_EQ(plugin.Init(nullptr), DCP_OK);

    DCP_PlugInInfo* after = nullptr;
    ASSERT_EQ(plugin.GetPlugInInfo(&after), DCP_OK);
    EXPECT_EQ(after, before);
    EXPECT_EQ(after->reserved, 0);
    EXPECT_EQ(after->level, 100);
    EXPECT_STREQ(after->name, "Digita Supported Camera");
    EXPECT_EQ(after->options, 0);
    EXPECT_EQ(after->modelCount, 1);
    ASSERT_NE(after->models, nullptr);
    EXPECT_EQ(after->models->modelId, 0);
    EXPECT_STREQ(after->models->name, "Digita Supported Camera");
    EXPECT_EQ(after->models->modelFlags, 7);
    EXPECT_EQ(after->models->reserved, 0);
}

TEST_F(FrameTest, InitAcceptsAnyHostPointer) {
    int hostData = 42;
    EXPECT_EQ(plugin.Init(nullptr), DCP_OK);
    EXPECT_EQ(plugin.Init(&hostData), DCP_OK);
    EXPECT_EQ(hostData, 42);
}

TEST_F(FrameTest, RepeatedInitKeepsTheModelEntryAHostMayHold) {
    ASSERT_EQ(plugin.Init(nullptr), DCP_OK);
    DCP_PlugInInfo* info = nullptr;
    ASSERT_EQ(plugin.GetPlugInInfo(&info), DCP_OK);
    DCP_ModelInfo* held = info->models;
    held->modelFlags = 0;  // a misbehaving host scribbles on it

    ASSERT_EQ(plugin.Init(nullptr), DCP_OK);
    EXPECT_EQ(info->models, held);
    EXPECT_EQ(held->modelFlags, 7);
    EXPECT_STREQ(held->name, "Digita Supported Camera");
}

TEST_F(FrameTest, GetPlugInInfoRefusesNull) { EXPECT_EQ(plugin.GetPlugInInfo(nullptr), DCP_BAD_PARAM); }

TEST_F(FrameTest, UnloadReleasesTheModelEntry) {
    plugin.Unload();
    {
        // Watching from before the load, so the entry DCP_Init makes is counted.
        MallocSpy spy;
        ASSERT_TRUE(spy.Registered());
        ASSERT_TRUE(plugin.Load());
        ASSERT_EQ(plugin.Init(nullptr), DCP_OK);
        EXPECT_EQ(spy.LiveBlocks(), 1u);
        plugin.Unload();
        EXPECT_EQ(spy.LiveBlocks(), 0u);
        EXPECT_EQ(spy.DoubleReleases(), 0u);
    }
    ASSERT_TRUE(plugin.Load());
}

// With no memory for the model entry the descriptor promises none; the next
// DCP_Init that gets the memory fills it in.
TEST_F(FrameTest, InitOnAnExhaustedAllocatorOffersNoModelUntilALaterInitFillsIt) {
    plugin.Unload();
    {
        MallocSpy spy;
        ASSERT_TRUE(spy.Registered());
        ASSERT_TRUE(plugin.Load());
        spy.FailAllocation(1);
        EXPECT_EQ(plugin.Init(nullptr), DCP_OK);
        ASSERT_TRUE(spy.FailureHappened());
        DCP_PlugInInfo* info = nullptr;
        ASSERT_EQ(plugin.GetPlugInInfo(&info), DCP_OK);
        EXPECT_EQ(info->modelCount, 0);
        EXPECT_EQ(info->models, nullptr);

        EXPECT_EQ(plugin.Init(nullptr), DCP_OK);
        EXPECT_EQ(info->modelCount, 1);
        ASSERT_NE(info->models, nullptr);
        EXPECT_STREQ(info->models->name, "Digita Supported Camera");
        EXPECT_EQ(info->models->modelFlags, 7);
        plugin.Unload();
        EXPECT_EQ(spy.LiveBlocks(), 0u);
        EXPECT_EQ(spy.DoubleReleases(), 0u);
    }
    ASSERT_TRUE(plugin.Load());
}

TEST_F(FrameTest, UnloadWithoutInitAndReloadStartsAfresh) {
    ASSERT_EQ(plugin.Init(nullptr), DCP_OK);
    plugin.Unload();
    ASSERT_TRUE(plugin.Load());
    DCP_PlugInInfo* info = nullptr;
    ASSERT_EQ(plugin.GetPlugInInfo(&info), DCP_OK);
    EXPECT_TRUE(AllZero(info, sizeof *info));
    plugin.Unload();
    ASSERT_TRUE(plugin.Load());
}

struct MessageCase {
    int32_t code;
    const char* text;
};

void PrintTo(const MessageCase& c, std::ostream* os) { *os << "code " << c.code; }

class MessageTest : public FrameTest, public ::testing::WithParamInterface<MessageCase> {};

const char kInternal[] = "An internal error occurred.";

#define TESSALY_MESSAGE_CASE(code, id, text) {code, text},
const MessageCase kMessages[] = {
    TESSALY_CAMERA_MESSAGES(TESSALY_MESSAGE_CASE)  // each row of camera_messages.h
    {DCP_CAMERA_CODE_FIRST - 1, kInternal},
    {DCP_CAMERA_CODE_LAST + 1, kInternal},
    {0, kInternal},
    {-3, kInternal},
    {-4, kInternal},
    {1, kInternal},
    {INT32_MIN, kInternal},
    {INT32_MAX, kInternal},
};

TEST_P(MessageTest, CodeGivesItsText) {
    char buffer[256];
    std::memset(buffer, 'x', sizeof buffer);
    EXPECT_EQ(plugin.GetError(GetParam().code, buffer, sizeof buffer), DCP_OK);
    EXPECT_STREQ(buffer, GetParam().text);
}

TEST_P(MessageTest, WorksAfterInitToo) {
    ASSERT_EQ(plugin.Init(nullptr), DCP_OK);
    char buffer[256] = {};
    EXPECT_EQ(plugin.GetError(GetParam().code, buffer, sizeof buffer), DCP_OK);
    EXPECT_STREQ(buffer, GetParam().text);
}

INSTANTIATE_TEST_SUITE_P(AllCodes, MessageTest, ::testing::ValuesIn(kMessages));

struct CutCase {
    int32_t code;
    int32_t size;
    const char* text;
};

void PrintTo(const CutCase& c, std::ostream* os) { *os << "code " << c.code << " size " << c.size; }

class MessageCutTest : public FrameTest, public ::testing::WithParamInterface<CutCase> {};

TEST_P(MessageCutTest, TextIsCutToTheBufferAndTerminated) {
    char buffer[64];
    std::memset(buffer, 'x', sizeof buffer);
    EXPECT_EQ(plugin.GetError(GetParam().code, buffer, GetParam().size), DCP_OK);
    EXPECT_STREQ(buffer, GetParam().text);
    for (int i = GetParam().size; i < static_cast<int>(sizeof buffer); ++i)
        ASSERT_EQ(buffer[i], 'x') << "wrote past the stated size at " << i;
}

INSTANTIATE_TEST_SUITE_P(Sizes, MessageCutTest,
                         ::testing::Values(CutCase{-1014, 10, "The conne"}, CutCase{-1014, 1, ""},
                                           CutCase{-1014, 2, "T"}, CutCase{0, 28, kInternal},
                                           CutCase{0, 27, "An internal error occurred"}));

TEST_F(FrameTest, GetErrorWithNoRoomWritesNothing) {
    char buffer[4] = {'a', 'b', 'c', 'd'};
    EXPECT_EQ(plugin.GetError(-1014, nullptr, 100), DCP_OK);
    EXPECT_EQ(plugin.GetError(-1014, buffer, 0), DCP_OK);
    EXPECT_EQ(plugin.GetError(-1014, buffer, -1), DCP_OK);
    EXPECT_EQ(plugin.GetError(-1014, buffer, INT32_MIN), DCP_OK);
    EXPECT_EQ(std::string(buffer, 4), "abcd");
}

}  // namespace
