// Module-wide state of the frame: the instance handle recorded at process
// attach and the flag DCP_Init sets. Written on the host's thread only.
#pragma once

#include <windows.h>

namespace tessaly {

HINSTANCE ModuleInstance() noexcept;
void SetModuleInstance(HINSTANCE instance) noexcept;

bool IsInitialised() noexcept;
void MarkInitialised() noexcept;

}  // namespace tessaly
