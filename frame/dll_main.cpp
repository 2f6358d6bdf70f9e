#include <windows.h>

#include "frame/descriptor.h"
#include "frame/module_state.h"
#include "frame/stack_guard.h"

// Never protected itself: it is on the stack while the guard changes.
extern "C" __attribute__((no_stack_protector)) BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID reserved) {
    switch (reason) {
        case DLL_PROCESS_ATTACH:
            tessaly::SeedStackGuard();
            tessaly::SetModuleInstance(instance);
            // Asks for no thread notifications. Windows refuses this for a
            // module with a TLS directory, and the mingw-w64 runtime gives
            // every DLL one; the notifications then still come, and the
            // default case below ignores them.
            DisableThreadLibraryCalls(instance);
            break;
        case DLL_PROCESS_DETACH:
            // Only when unloaded by FreeLibrary (reserved null): at process
            // exit every other thread has been ended, perhaps inside the
            // heap, and the memory goes with the process anyway.
            if (reserved == nullptr) tessaly::ReleaseDescriptor();
            break;
        default:
            break;
    }
    return TRUE;
}
