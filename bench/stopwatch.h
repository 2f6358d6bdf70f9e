// Time on the performance counter, and the summaries the figures are made of.
#pragma once

#include <windows.h>

#include <algorithm>
#include <cstdint>
#include <vector>

namespace bench {

inline int64_t Ticks() noexcept {
    LARGE_INTEGER now;
    QueryPerformanceCounter(&now);
    return now.QuadPart;
}

inline double TicksPerMs() noexcept {
    static const double perMs = [] {
        LARGE_INTEGER frequency;
        QueryPerformanceFrequency(&frequency);
        return static_cast<double>(frequency.QuadPart) / 1000.0;
    }();
    return perMs;
}

inline double MsBetween(int64_t from, int64_t to) noexcept { return static_cast<double>(to - from) / TicksPerMs(); }

// The middle of a sample (the mean of the two middle values for an even
// count): robust against the odd repetition a scheduler or the page cache
// spoils, which a mean is not.
inline double Median(std::vector<double> sample) {
    if (sample.empty()) return 0.0;
    std::sort(sample.begin(), sample.end());
    const std::size_t middle = sample.size() / 2;
    return sample.size() % 2 != 0 ? sample[middle] : (sample[middle - 1] + sample[middle]) / 2.0;
}

// The value below which `percent` of the sample lies (nearest rank).
inline double Percentile(std::vector<double> sample, int percent) {
    if (sample.empty()) return 0.0;
    std::sort(sample.begin(), sample.end());
    std::size_t rank = (sample.size() * static_cast<std::size_t>(percent) + 99) / 100;
    if (rank < 1) rank = 1;
    return sample[rank - 1];
}

inline double Worst(const std::vector<double>& sample) {
    return sample.empty() ? 0.0 : *std::max_element(sample.begin(), sample.end());
}

}  // namespace bench
