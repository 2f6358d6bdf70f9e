#include "frame/module_state.h"

#include <cstdint>

namespace tessaly {
namespace {
HINSTANCE g_instance = nullptr;
int32_t g_initialised = 0;
}  // namespace

HINSTANCE ModuleInstance() noexcept { return g_instance; }
void SetModuleInstance(HINSTANCE instance) noexcept { g_instance = instance; }

bool IsInitialised() noexcept { return g_initialised != 0; }
void MarkInitialised() noexcept { g_initialised = 1; }

}  // namespace tessaly
