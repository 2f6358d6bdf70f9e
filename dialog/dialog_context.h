// The record the plug-in dialog's procedure finds through the dialog's
// DWL_USER slot. There is one, module-wide, filled anew by every
// DCP_ShowPlugInDialog call, so the module shows one dialog at a time.
#pragma once

#include <windows.h>

#include <cstddef>
#include <cstdint>

namespace tessaly {

struct DialogContext {
    HINSTANCE instance;  // the module instance handle
    uint32_t unused1;    // set to 0 by every call; nothing reads them
    uint32_t unused2;
    int32_t* centredFlag;  // this call's flag: 1 once the parent window is centred
};
static_assert(sizeof(DialogContext) == 16);
static_assert(offsetof(DialogContext, instance) == 0);
static_assert(offsetof(DialogContext, unused1) == 4);
static_assert(offsetof(DialogContext, unused2) == 8);
static_assert(offsetof(DialogContext, centredFlag) == 12);

// The module-wide record. Written and read on the host's thread only.
DialogContext& TheDialogContext() noexcept;

}  // namespace tessaly
