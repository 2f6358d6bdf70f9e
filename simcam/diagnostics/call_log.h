// The simulator's log: one line per camera-library call and per delivered
// notification, shared by every thread that calls in or delivers; and, when
// asked for, the same lines appended to a file, so that a program run
// whole (the host tool from a shell test) leaves a record of its calls.
// In memory only the latest lines are kept (kKeptBytes and up to as much
// again): a program that runs long with the simulator as its camera, as a
// pull of thousands of pictures does, would otherwise hold every call it
// ever made. The file keeps them all.
#pragma once

#include <windows.h>

#include <cstddef>
#include <cstdint>
#include <mutex>
#include <string>

#include "unique_owner.h"

namespace simcam {

class CallLog {
public:
    static constexpr std::size_t kKeptBytes = std::size_t{256} << 10;

    // Appends one line, printf-formatted; the "\n" is added here.
    void Line(const char* format, ...) noexcept __attribute__((format(printf, 2, 3)));

    // Copies the lines kept, NUL-terminated and cut to `size` - 1
    // characters; with a null buffer or a size below 1 nothing is copied.
    // Returns the length of all that is kept, so a caller can size its
    // buffer from a first call.
    int32_t Read(char* buffer, int32_t size) const noexcept;
    void Clear() noexcept;

    // Every line from now on is also appended to the file at `path` (made
    // when missing; other processes may append to it too). Clear leaves the
    // file alone. False, with the system's error code, when it cannot be
    // opened.
    bool AppendTo(const std::wstring& path, DWORD* error) noexcept;

private:
    mutable std::mutex mutex_;
    std::string text_;
    common::UniqueFileHandle file_;
};

}  // namespace simcam
