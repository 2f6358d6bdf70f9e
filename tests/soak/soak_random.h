// The soak's one source of chance: a seeded generator, so that a run is
// repeated exactly by giving the same --seed.
#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <random>

namespace soak {

// The two ways the soak states a chance, as types of their own so that one
// is never passed for the other: Chance(PerMille(4)) is 4 in a thousand,
// Chance(OneIn(4)) one in four, and Chance(4) does not compile.
class PerMille {
public:
    explicit constexpr PerMille(uint32_t value) : value_(value) {}
    constexpr uint32_t value() const { return value_; }

private:
    uint32_t value_;
};

class OneIn {
public:
    explicit constexpr OneIn(uint32_t times) : times_(times) {}  // times > 0
    constexpr uint32_t times() const { return times_; }

private:
    uint32_t times_;
};

class Random {
public:
    explicit Random(uint32_t seed) : engine_(seed) {}

    uint32_t Word() { return static_cast<uint32_t>(engine_()); }

    // 0 <= result < bound (bound > 0).
    uint32_t Below(uint32_t bound) { return static_cast<uint32_t>((static_cast<uint64_t>(Word()) * bound) >> 32); }

    // low <= result <= high.
    int32_t Between(int32_t low, int32_t high) {
        const auto span = static_cast<uint32_t>(static_cast<int64_t>(high) - low + 1);
        return static_cast<int32_t>(static_cast<int64_t>(low) + (span == 0 ? Word() : Below(span)));
    }

    bool Chance(PerMille chance) { return Below(1000) < chance.value(); }
    bool Chance(OneIn chance) { return Below(chance.times()) == 0; }

    template <typename T>
    T Pick(std::initializer_list<T> choices) {
        return choices.begin()[Below(static_cast<uint32_t>(choices.size()))];
    }

private:
    std::mt19937 engine_;
};

}  // namespace soak
