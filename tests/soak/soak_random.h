// The soak's one source of chance: a seeded generator, so that a run is
// repeated exactly by giving the same --seed.
#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <random>

namespace soak {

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

    // True `perMille` times in a thousand.
    bool ChancePerMille(uint32_t perMille) { return Below(1000) < perMille; }

    template <typename T>
    T Pick(std::initializer_list<T> choices) {
        return choices.begin()[Below(static_cast<uint32_t>(choices.size()))];
    }

private:
    std::mt19937 engine_;
};

}  // namespace soak
