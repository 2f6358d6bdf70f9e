#include "frame/descriptor.h"

#include <windows.h>
#include <commctrl.h>

#include <cstdint>

#include "dcp_plugin.h"
#include "frame/module_state.h"
#include "frame/task_memory.h"
#include "resource_ids.h"

namespace tessaly {
namespace {

constexpr int32_t kPlugInLevel = 100;
constexpr int32_t kModelFlags = 7;

// Static for the module's lifetime: the host reads it in place.
DCP_PlugInInfo g_descriptor = {};

}  // namespace

void ReleaseDescriptor() noexcept {
    Release(g_descriptor.models);
    g_descriptor.models = nullptr;
}

}  // namespace tessaly

using tessaly::g_descriptor;

extern "C" DCP_Status __stdcall DCP_Init(void* /*hostData*/) noexcept {
    g_descriptor.level = tessaly::kPlugInLevel;
    g_descriptor.options = 0;
    g_descriptor.modelCount = 1;

    // A repeated DCP_Init refills the entry it made before instead of making
    // a new one: a host may still hold the old `models` address, and a fresh
    // entry would either leak the old one or leave that address dangling.
    DCP_ModelInfo* model = g_descriptor.models;
    if (model == nullptr) model = tessaly::AllocateRecord<DCP_ModelInfo>();
    g_descriptor.models = model;

    const HINSTANCE instance = tessaly::ModuleInstance();
    LoadStringA(instance, IDS_PLUGIN_NAME, g_descriptor.name, sizeof g_descriptor.name);
    if (model != nullptr) {
        *model = DCP_ModelInfo{};
        LoadStringA(instance, IDS_MODEL_NAME, model->name, sizeof model->name);
        model->reserved = 0;
        model->modelFlags = tessaly::kModelFlags;
    } else {
        // Out of memory: a descriptor that promises a model entry it lacks
        // would send the host through a null pointer.
        g_descriptor.modelCount = 0;
    }

    InitCommonControls();
    tessaly::MarkInitialised();
    return DCP_OK;
}

extern "C" DCP_Status __stdcall DCP_GetPlugInInfo(DCP_PlugInInfo** info) noexcept {
    if (info == nullptr) return DCP_BAD_PARAM;
    *info = &g_descriptor;
    return DCP_OK;
}
