// The owner template with a policy that records its closes: every held value
// is closed exactly once, whichever way the owner lets go of it.
#include <gtest/gtest.h>

#include <type_traits>
#include <utility>
#include <vector>

#include "unique_owner.h"

namespace {

// A stateful policy, like a close bound at run time: the closes land in the
// list it points at. 0 is "nothing held".
struct Recorded {
    using Value = int;
    static Value Invalid() noexcept { return 0; }
    void Close(Value value) const noexcept { closed->push_back(value); }

    std::vector<int>* closed = nullptr;
};

using Owner = common::UniqueOwner<Recorded>;

class UniqueOwnerTest : public ::testing::Test {
protected:
    Owner Holding(int value) { return Owner(value, Recorded{&closed}); }

    std::vector<int> closed;
};

TEST_F(UniqueOwnerTest, TheDestructorClosesWhatIsHeldAndNothingElse) {
    { const Owner owner = Holding(7); }
    { const Owner empty = Holding(0); }
    EXPECT_EQ(closed, std::vector<int>{7});
}

TEST_F(UniqueOwnerTest, DetachGivesUpOwnershipWithoutClosing) {
    {
        Owner owner = Holding(7);
        EXPECT_EQ(owner.Detach(), 7);
        EXPECT_FALSE(owner);
    }
    EXPECT_TRUE(closed.empty());
}

TEST_F(UniqueOwnerTest, ResetClosesTheOldValueOnceAndKeepsTheNew) {
    Owner owner = Holding(7);
    owner.Reset(8);
    EXPECT_EQ(closed, std::vector<int>{7});
    owner.Reset(8);  // the same value again is not closed
    EXPECT_EQ(closed, std::vector<int>{7});
    owner.Reset();
    EXPECT_EQ(closed, (std::vector<int>{7, 8}));
    EXPECT_FALSE(owner);
}

TEST_F(UniqueOwnerTest, ReceiveClosesWhatIsHeldAndTakesWhatTheCallWrites) {
    Owner owner = Holding(7);
    int* slot = owner.Receive();
    EXPECT_EQ(closed, std::vector<int>{7});
    EXPECT_EQ(*slot, 0);
    *slot = 9;
    EXPECT_EQ(owner.Get(), 9);
    owner.Reset();
    EXPECT_EQ(closed, (std::vector<int>{7, 9}));
}

TEST_F(UniqueOwnerTest, AMoveHandsOverValueAndPolicySoOnlyTheLastOwnerCloses) {
    std::vector<int> other;
    Owner first = Holding(7);
    Owner second(std::move(first));
    EXPECT_FALSE(first);
    Owner third(5, Recorded{&other});
    third = std::move(second);  // closes 5 through its own policy, then takes 7 with the list it came with
    EXPECT_EQ(other, std::vector<int>{5});
    third.Reset();
    EXPECT_EQ(closed, std::vector<int>{7});
}

// Members are reached through an owner of a record, never through an untyped
// block or a handle.
template <typename T, typename = void>
struct HasArrow : std::false_type {};
template <typename T>
struct HasArrow<T, std::void_t<decltype(std::declval<T&>().operator->())>> : std::true_type {};
struct Record {
    int field;
};
static_assert(HasArrow<common::UniqueTaskMem<Record>>::value);
static_assert(!HasArrow<common::UniqueTaskMem<void>>::value);
static_assert(!HasArrow<common::UniqueHandle>::value);

TEST(UniqueTaskMemTest, ABlockGoesBackToTheTaskAllocator) {
    common::UniqueTaskMem<char> block(static_cast<char*>(CoTaskMemAlloc(16)));
    ASSERT_TRUE(block);
    block.Reset();
    EXPECT_FALSE(block);
}

}  // namespace
