#include "commands.h"
#include "console_output.h"
#include "module_search.h"

namespace {

void PrintDescriptor(const char* when, const DCP_PlugInInfo* info) {
    Out("%s:\n", when);
    Out("  level       %ld\n", static_cast<long>(info->level));
    Out("  name        \"%.40s\"\n", info->name);
    Out("  options     %ld\n", static_cast<long>(info->options));
    Out("  modelCount  %ld\n", static_cast<long>(info->modelCount));
    if (info->models == nullptr) {
        Out("  models      (none)\n");
        return;
    }
    const DCP_ModelInfo& model = info->models[0];
    Out("  model 0     id %ld, name \"%.40s\", flags %ld, reserved %ld\n", static_cast<long>(model.modelId), model.name,
        static_cast<long>(model.modelFlags), static_cast<long>(model.reserved));
}

}  // namespace

int RunInfo(const PluginModule& module, const Args& args) {
    // "info N" is about a picture; plain "info" about the plug-in.
    if (!args.empty()) return RunPictureInfo(module, args);
    DCP_PlugInInfo* before = nullptr;
    DCP_Status status = module->GetPlugInInfo(&before);
    if (status != DCP_OK || before == nullptr) {
        Err("tessaly-host: DCP_GetPlugInInfo failed: %s\n", module.Message(status).c_str());
        return kExitFailed;
    }
    std::string library, version;
    Out("Module          %s\n", module.Path().c_str());
    if (LoadedCameraLibrary(&library, &version))
        Out("Camera library  %s\n                %s\n", library.c_str(),
            version.empty() ? "(no version record)" : version.c_str());
    PrintDescriptor("Before DCP_Init", before);

    status = module->Init(nullptr);
    if (status != DCP_OK) {
        Err("tessaly-host: DCP_Init failed: %s\n", module.Message(status).c_str());
        return kExitFailed;
    }
    DCP_PlugInInfo* after = nullptr;
    status = module->GetPlugInInfo(&after);
    if (status != DCP_OK || after == nullptr) {
        Err("tessaly-host: DCP_GetPlugInInfo failed: %s\n", module.Message(status).c_str());
        return kExitFailed;
    }
    PrintDescriptor("After DCP_Init", after);
    Out("Descriptor address %s across DCP_Init.\n", before == after ? "unchanged" : "CHANGED");
    return kExitOk;
}
