#include "message_queue.h"

#include <algorithm>
#include <climits>
#include <cwchar>

namespace simcam {

void MessageQueue::Add(std::wstring text) noexcept {
    if (text.empty()) return;  // a length of 0 means "no message"
    try {
        const std::lock_guard<std::mutex> lock(mutex_);
        messages_.push_back(std::move(text));
    } catch (...) {
    }
}

int32_t MessageQueue::Take(wchar_t* buffer, int32_t size) noexcept {
    const std::lock_guard<std::mutex> lock(mutex_);
    if (messages_.empty()) return 0;
    const std::wstring& oldest = messages_.front();
    const auto length = static_cast<int32_t>(std::min<std::size_t>(oldest.size(), INT32_MAX - 1));
    if (buffer == nullptr || size <= length) return length;
    wmemcpy(buffer, oldest.data(), static_cast<std::size_t>(length));
    buffer[length] = L'\0';
    messages_.pop_front();
    return length;
}

void MessageQueue::Clear() noexcept {
    const std::lock_guard<std::mutex> lock(mutex_);
    messages_.clear();
}

}  // namespace simcam
