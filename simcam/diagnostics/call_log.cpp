#include "call_log.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>

namespace simcam {

void CallLog::Line(const char* format, ...) noexcept {
    char line[192];
    va_list args;
    va_start(args, format);
    const int length = std::vsnprintf(line, sizeof line, format, args);
    va_end(args);
    if (length < 0) return;
    // Room is kept for the line end a file write adds.
    const std::size_t kept = std::min<std::size_t>(static_cast<std::size_t>(length), sizeof line - 2);
    try {
        const std::lock_guard<std::mutex> lock(mutex_);
        // The oldest lines go, a whole line at a time, once twice the kept
        // size is reached: each byte is moved about once.
        if (text_.size() + kept + 1 > 2 * kKeptBytes) {
            const std::size_t end = text_.find('\n', text_.size() - kKeptBytes);
            text_.erase(0, end == std::string::npos ? text_.size() : end + 1);
        }
        text_.append(line, kept);
        text_.push_back('\n');
        if (file_) {
            // One write a line: with FILE_APPEND_DATA each lands whole at the
            // end, whatever another process appends meanwhile.
            line[kept] = '\n';
            DWORD written = 0;
            WriteFile(file_.Get(), line, static_cast<DWORD>(kept + 1), &written, nullptr);
        }
    } catch (...) {
        // A log that cannot grow loses the line; the call itself goes on.
    }
}

int32_t CallLog::Read(char* buffer, int32_t size) const noexcept {
    const std::lock_guard<std::mutex> lock(mutex_);
    if (buffer != nullptr && size > 0) {
        const std::size_t copied = std::min<std::size_t>(text_.size(), static_cast<std::size_t>(size) - 1);
        std::memcpy(buffer, text_.data(), copied);
        buffer[copied] = '\0';
    }
    return static_cast<int32_t>(text_.size());
}

void CallLog::Clear() noexcept {
    const std::lock_guard<std::mutex> lock(mutex_);
    text_.clear();
}

bool CallLog::AppendTo(const std::wstring& path, DWORD* error) noexcept {
    common::UniqueFileHandle file(CreateFileW(path.c_str(), FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                              nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file) {
        *error = GetLastError();
        return false;
    }
    const std::lock_guard<std::mutex> lock(mutex_);
    file_ = std::move(file);
    return true;
}

}  // namespace simcam
