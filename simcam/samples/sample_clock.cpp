#include "sample_clock.h"

namespace simcam {

namespace {

constexpr SYSTEMTIME kFirstSample = {2001, 5, 1, 14, 9, 30, 0, 0};
constexpr ULONGLONG kMinutesApart = 7;
constexpr ULONGLONG kFileTimeTicksPerMinute = 60 * 10000000ULL;

}  // namespace

SYSTEMTIME SampleTime(uint32_t number) noexcept {
    FILETIME base{};
    SystemTimeToFileTime(&kFirstSample, &base);
    ULARGE_INTEGER ticks{};
    ticks.LowPart = base.dwLowDateTime;
    ticks.HighPart = base.dwHighDateTime;
    ticks.QuadPart += static_cast<ULONGLONG>(number - 1) * kMinutesApart * kFileTimeTicksPerMinute;
    FILETIME later{};
    later.dwLowDateTime = ticks.LowPart;
    later.dwHighDateTime = ticks.HighPart;
    SYSTEMTIME time{};
    FileTimeToSystemTime(&later, &time);
    return time;
}

}  // namespace simcam
