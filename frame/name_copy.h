// Names handed to the host are copies of exactly their length plus one byte.
#pragma once

namespace tessaly {

// Copy of `text` on the module's allocator, or null when it is exhausted.
[[nodiscard]] char* CopyName(const char* text) noexcept;

}  // namespace tessaly
