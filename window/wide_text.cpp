/*
 * Turns camera times and byte counts into text, with Format doing the printing for both. Times are
 * not shifted between zones, and sizes step up by 1024.
 */
#include "wide_text.h"

#include <cstdarg>
#include <cwchar>
#include <vector>

std::wstring CameraTimeText(const FILETIME& time) {
    SYSTEMTIME clock = {};
    if ((time.dwLowDateTime == 0 && time.dwHighDateTime == 0) || !FileTimeToSystemTime(&time, &clock))
        return std::wstring();
    return Format(L"%04u-%02u-%02u %02u:%02u:%02u", clock.wYear, clock.wMonth, clock.wDay, clock.wHour, clock.wMinute,
                  clock.wSecond);
}

// The unit is chosen before rounding: 1023 gives "1023 bytes", 1536 gives "1.5 KB".
std::wstring SizeText(uint64_t bytes) {
    if (bytes < 1024) return Format(bytes == 1 ? L"%u byte" : L"%u bytes", static_cast<unsigned>(bytes));
    const double kb = static_cast<double>(bytes) / 1024.0;
    if (kb < 1024.0) return Format(L"%.1f KB", kb);
    const double mb = kb / 1024.0;
    if (mb < 1024.0) return Format(L"%.1f MB", mb);
    return Format(L"%.2f GB", mb / 1024.0);
}

std::wstring Format(const wchar_t* format, ...) {
    std::vector<wchar_t> text(256);
    for (;;) {
        va_list args;
        // The list is started afresh in each round, because printing uses it up.
        va_start(args, format);
        const int length = _vsnwprintf(text.data(), text.size(), format, args);
        va_end(args);
        // A negative length means the text was cut off, and a length equal to the buffer's leaves
        // no room for the terminator. Both double the buffer and print again.
        if (length >= 0 && static_cast<std::size_t>(length) < text.size())
            return std::wstring(text.data(), static_cast<std::size_t>(length));
        text.resize(text.size() * 2);
    }
}
