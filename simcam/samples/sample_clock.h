// The sample camera's clock: its pictures were taken minutes apart on one
// fixed morning, so their records are the same in every run.
#pragma once

#include <windows.h>

#include <cstdint>

namespace simcam {

// The time sample picture `number` (1 for the first) was taken.
SYSTEMTIME SampleTime(uint32_t number) noexcept;

}  // namespace simcam
