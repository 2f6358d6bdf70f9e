#include "frame/name_copy.h"

#include <windows.h>

#include "frame/task_memory.h"

namespace tessaly {

char* CopyName(const char* text) noexcept {
    const int length = lstrlenA(text);
    char* copy = AllocateRecords<char>(static_cast<std::size_t>(length) + 1);
    if (copy != nullptr) lstrcpyA(copy, text);
    return copy;
}

}  // namespace tessaly
