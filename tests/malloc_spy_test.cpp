// The task-allocator spy that the leak checks rest on: it must see every
// block, survive a double release, and fail exactly the allocation asked for.
#include <gtest/gtest.h>

#include <windows.h>
#include <objbase.h>

#include "malloc_spy.h"

namespace {

TEST(MallocSpyTest, TracksBlocksUntilTheyAreReleased) {
    MallocSpy spy;
    ASSERT_TRUE(spy.Registered());
    void* a = CoTaskMemAlloc(16);
    void* b = CoTaskMemAlloc(32);
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(spy.LiveBlocks(), 2u);
    EXPECT_TRUE(spy.IsLive(a));

    CoTaskMemFree(a);
    EXPECT_FALSE(spy.IsLive(a));
    EXPECT_TRUE(spy.IsLive(b));
    CoTaskMemFree(b);
    EXPECT_EQ(spy.LiveBlocks(), 0u);
    EXPECT_EQ(spy.DoubleReleases(), 0u);
    EXPECT_EQ(spy.Allocations(), 2u);
}

TEST(MallocSpyTest, CatchesADoubleReleaseWithoutHarmingTheHeap) {
    MallocSpy spy;
    ASSERT_TRUE(spy.Registered());
    void* block = CoTaskMemAlloc(24);
    ASSERT_NE(block, nullptr);
    CoTaskMemFree(block);
    CoTaskMemFree(block);
    EXPECT_EQ(spy.DoubleReleases(), 1u);

    // The heap still serves and releases blocks normally.
    void* again = CoTaskMemAlloc(24);
    ASSERT_NE(again, nullptr);
    CoTaskMemFree(again);
    EXPECT_EQ(spy.LiveBlocks(), 0u);
    EXPECT_TRUE(HeapValidate(GetProcessHeap(), 0, nullptr));
}

TEST(MallocSpyTest, AnAddressHandedOutAgainIsLiveAgain) {
    MallocSpy spy;
    ASSERT_TRUE(spy.Registered());
    void* first = CoTaskMemAlloc(40);
    CoTaskMemFree(first);
    // Whether or not the heap reuses the address, a fresh block released once
    // is no double release.
    void* second = CoTaskMemAlloc(40);
    CoTaskMemFree(second);
    EXPECT_EQ(spy.DoubleReleases(), 0u);
}

TEST(MallocSpyTest, BlocksFromBeforeTheSpyPassThrough) {
    void* early = CoTaskMemAlloc(8);
    ASSERT_NE(early, nullptr);
    MallocSpy spy;
    ASSERT_TRUE(spy.Registered());
    CoTaskMemFree(early);
    EXPECT_EQ(spy.DoubleReleases(), 0u);
    EXPECT_EQ(spy.LiveBlocks(), 0u);
}

class MallocSpyFailureTest : public ::testing::TestWithParam<int> {};

TEST_P(MallocSpyFailureTest, FailsExactlyTheNthAllocationFromNow) {
    MallocSpy spy;
    ASSERT_TRUE(spy.Registered());
    void* warmUp = CoTaskMemAlloc(4);  // counted before the arming
    const int nth = GetParam();
    spy.FailAllocation(static_cast<size_t>(nth));
    void* blocks[4] = {};
    for (int i = 0; i < 4; ++i) blocks[i] = CoTaskMemAlloc(64);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(blocks[i] == nullptr, i + 1 == nth) << "allocation " << i + 1;
    EXPECT_TRUE(spy.FailureHappened());
    EXPECT_EQ(spy.LiveBlocks(), 4u);  // the warm-up block and three of four
    for (void* block : blocks) CoTaskMemFree(block);
    CoTaskMemFree(warmUp);
    EXPECT_EQ(spy.LiveBlocks(), 0u);
}

INSTANTIATE_TEST_SUITE_P(Nth, MallocSpyFailureTest, ::testing::Values(1, 2, 4));

TEST(MallocSpyTest, ReallocationMovesTheTrackingAndCanBeMadeToFail) {
    MallocSpy spy;
    ASSERT_TRUE(spy.Registered());
    void* block = CoTaskMemAlloc(16);
    ASSERT_NE(block, nullptr);
    spy.FailAllocation(1);
    EXPECT_EQ(CoTaskMemRealloc(block, 4096), nullptr);
    EXPECT_TRUE(spy.IsLive(block));

    void* grown = CoTaskMemRealloc(block, 4096);
    ASSERT_NE(grown, nullptr);
    EXPECT_EQ(spy.LiveBlocks(), 1u);
    EXPECT_TRUE(spy.IsLive(grown));
    CoTaskMemFree(grown);
    EXPECT_EQ(spy.LiveBlocks(), 0u);
    EXPECT_EQ(spy.DoubleReleases(), 0u);
}

// The heap itself refusing a reallocation (the spy not armed) leaves the old
// block live and whole: releasing it afterwards is its one release.
TEST(MallocSpyTest, ARefusedReallocationLeavesTheOldBlockLive) {
    MallocSpy spy;
    ASSERT_TRUE(spy.Registered());
    auto* block = static_cast<unsigned char*>(CoTaskMemAlloc(16));
    ASSERT_NE(block, nullptr);
    for (unsigned char i = 0; i < 16; ++i) block[i] = i;

    EXPECT_EQ(CoTaskMemRealloc(block, ~static_cast<SIZE_T>(0) - 0xFFFF), nullptr);
    EXPECT_FALSE(spy.FailureHappened());
    EXPECT_TRUE(spy.IsLive(block));
    EXPECT_EQ(spy.LiveBlocks(), 1u);
    for (unsigned char i = 0; i < 16; ++i) EXPECT_EQ(block[i], i);

    CoTaskMemFree(block);
    EXPECT_EQ(spy.DoubleReleases(), 0u);
    EXPECT_EQ(spy.LiveBlocks(), 0u);
    EXPECT_TRUE(HeapValidate(GetProcessHeap(), 0, nullptr));
}

TEST(MallocSpyTest, NoFailureWhenDisarmed) {
    MallocSpy spy;
    ASSERT_TRUE(spy.Registered());
    spy.FailAllocation(1);
    spy.FailAllocation(0);
    void* block = CoTaskMemAlloc(8);
    EXPECT_NE(block, nullptr);
    EXPECT_FALSE(spy.FailureHappened());
    CoTaskMemFree(block);
}

}  // namespace
