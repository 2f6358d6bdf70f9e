// The simulator's log: one line per camera-library call and per delivered
// notification, shared by every thread that calls in or delivers.
#pragma once

#include <cstdint>
#include <mutex>
#include <string>

namespace simcam {

class CallLog {
public:
    // Appends one line, printf-formatted; the "\n" is added here.
    void Line(const char* format, ...) noexcept __attribute__((format(printf, 2, 3)));

    // Copies the log, NUL-terminated and cut to `size` - 1 characters; with a
    // null buffer or a size below 1 nothing is copied. Returns the length of
    // the whole log, so a caller can size its buffer from a first call.
    int32_t Read(char* buffer, int32_t size) const noexcept;
    void Clear() noexcept;

private:
    mutable std::mutex mutex_;
    std::string text_;
};

}  // namespace simcam
