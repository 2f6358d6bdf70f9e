// The simulator's messages for its user (SimCam_TakeMessage): what it served
// otherwise than asked, and why an operation failed where the library's code
// alone does not say it. Shared by every thread that calls in.
#pragma once

#include <cstdint>
#include <deque>
#include <mutex>
#include <string>

namespace simcam {

class MessageQueue {
public:
    // A message that cannot be kept (no memory) is lost; the caller goes on.
    void Add(std::wstring text) noexcept;
    // As SimCam_TakeMessage: the oldest message's length, copied and removed
    // when it fits `size` with its NUL; 0 when there is none.
    int32_t Take(wchar_t* buffer, int32_t size) noexcept;
    void Clear() noexcept;

private:
    std::mutex mutex_;
    std::deque<std::wstring> messages_;
};

}  // namespace simcam
