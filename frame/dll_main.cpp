#include <windows.h>

#include "frame/descriptor.h"
#include "frame/module_state.h"

extern "C" BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID /*reserved*/) {
    switch (reason) {
        case DLL_PROCESS_ATTACH:
            tessaly::SetModuleInstance(instance);
            DisableThreadLibraryCalls(instance);
            break;
        case DLL_PROCESS_DETACH:
            tessaly::ReleaseDescriptor();
            break;
        default:
            break;
    }
    return TRUE;
}
