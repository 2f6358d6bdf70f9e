#include "file_time.h"

namespace {
unsigned long long Ticks(const FILETIME& time) {
    return (static_cast<unsigned long long>(time.dwHighDateTime) << 32) | time.dwLowDateTime;
}
}  // namespace

bool CameraTimeToFileTime(const FILETIME& cameraClock, FILETIME* utc) {
    SYSTEMTIME local = {}, universal = {};
    if (Ticks(cameraClock) == 0 || !FileTimeToSystemTime(&cameraClock, &local)) return false;
    return TzSpecificLocalTimeToSystemTime(nullptr, &local, &universal) && SystemTimeToFileTime(&universal, utc);
}

bool WithinSeconds(const FILETIME& a, const FILETIME& b, unsigned seconds) {
    const unsigned long long x = Ticks(a), y = Ticks(b), limit = 10000000ull * seconds;
    return (x > y ? x - y : y - x) <= limit;
}
