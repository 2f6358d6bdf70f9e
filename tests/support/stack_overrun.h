// A function built with the plug-in's stack protection that writes `bytes`
// bytes into a 16-byte local array: past 16 it overruns its frame, and the
// protector must end the process before the function returns.
#pragma once

#include <cstddef>

int OverrunLocalArray(std::size_t bytes);
