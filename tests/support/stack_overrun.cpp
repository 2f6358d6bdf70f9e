#include "stack_overrun.h"

#include <cstring>

namespace {

// The length goes through a volatile, so that the compiler cannot see the
// overrun coming and refuse to build it.
volatile std::size_t g_length = 0;

}  // namespace

int OverrunLocalArray(std::size_t bytes) {
    char local[16];
    g_length = bytes;
    std::memset(local, 'n', g_length);
    return local[0];
}
