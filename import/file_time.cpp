/*
 * Turns a camera's zoneless clock reading into a UTC file time, parses such a reading from text
 * and compares file times. What ParseCameraTime yields is still on the camera's clock;
 * CameraTimeToFileTime is the step that applies the time zone. The comparisons work on the single
 * 64-bit count that Ticks joins from the two halves of a FILETIME.
 */
#include "file_time.h"

namespace {
unsigned long long Ticks(const FILETIME& time) {
    return (static_cast<unsigned long long>(time.dwHighDateTime) << 32) | time.dwLowDateTime;
}
}  // namespace

bool CameraTimeToFileTime(const FILETIME& cameraClock, FILETIME* utc) {
    SYSTEMTIME local = {}, universal = {};
    // Zero needs its own test: FileTimeToSystemTime would accept it as 1 January 1601.
    if (Ticks(cameraClock) == 0 || !FileTimeToSystemTime(&cameraClock, &local)) return false;
    return TzSpecificLocalTimeToSystemTime(nullptr, &local, &universal) && SystemTimeToFileTime(&universal, utc);
}

namespace {
// `count` digits of `text` from `at` as a number; false when they are not
// all digits.
bool Digits(const std::string& text, size_t at, size_t count, unsigned* value) {
    if (at + count > text.size()) return false;
    *value = 0;
    for (size_t i = at; i < at + count; ++i) {
        if (text[i] < '0' || text[i] > '9') return false;
        *value = *value * 10 + static_cast<unsigned>(text[i] - '0');
    }
    return true;
}
}  // namespace

bool ParseCameraTime(const std::string& text, FILETIME* time) {
    // YYYY-MM-DD, then THH:MM, then :SS; the shape by its length.
    const size_t length = text.size();
    if (length != 10 && length != 16 && length != 19) return false;
    unsigned year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
    // The length check above keeps these fixed positions inside the text.
    bool ok = Digits(text, 0, 4, &year) && text[4] == '-' && Digits(text, 5, 2, &month) && text[7] == '-' &&
              Digits(text, 8, 2, &day);
    if (ok && length >= 16)
        ok = (text[10] == 'T' || text[10] == ' ') && Digits(text, 11, 2, &hour) && text[13] == ':' &&
             Digits(text, 14, 2, &minute);
    if (ok && length == 19) ok = text[16] == ':' && Digits(text, 17, 2, &second);
    SYSTEMTIME st = {};
    st.wYear = static_cast<WORD>(year), st.wMonth = static_cast<WORD>(month), st.wDay = static_cast<WORD>(day);
    st.wHour = static_cast<WORD>(hour), st.wMinute = static_cast<WORD>(minute), st.wSecond = static_cast<WORD>(second);
    // Digits lets 2023-02-30 through; SystemTimeToFileTime refuses it.
    return ok && hour < 24 && minute < 60 && second < 60 && SystemTimeToFileTime(&st, time);
}

bool WithinSeconds(const FILETIME& a, const FILETIME& b, unsigned seconds) {
    // File times count 100 ns units, so 2 seconds are 20,000,000. The smaller is taken from the
    // larger because an unsigned difference would wrap.
    const unsigned long long x = Ticks(a), y = Ticks(b), limit = 10000000ull * seconds;
    return (x > y ? x - y : y - x) <= limit;
}

bool Earlier(const FILETIME& a, const FILETIME& b) { return Ticks(a) < Ticks(b); }
