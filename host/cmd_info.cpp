#include <cstdio>

#include "commands.h"

namespace {

void PrintDescriptor(const char* when, const DCP_PlugInInfo* info) {
    std::printf("%s:\n", when);
    std::printf("  level       %ld\n", static_cast<long>(info->level));
    std::printf("  name        \"%.40s\"\n", info->name);
    std::printf("  options     %ld\n", static_cast<long>(info->options));
    std::printf("  modelCount  %ld\n", static_cast<long>(info->modelCount));
    if (info->models == nullptr) {
        std::printf("  models      (none)\n");
        return;
    }
    const DCP_ModelInfo& model = info->models[0];
    std::printf("  model 0     id %ld, name \"%.40s\", flags %ld, reserved %ld\n", static_cast<long>(model.modelId),
                model.name, static_cast<long>(model.modelFlags), static_cast<long>(model.reserved));
}

}  // namespace

int RunInfo(const PluginModule& module, const Args& args) {
    // "info N" is about a picture; plain "info" about the plug-in.
    if (!args.empty()) return RunPictureInfo(module, args);
    DCP_PlugInInfo* before = nullptr;
    DCP_Status status = module->GetPlugInInfo(&before);
    if (status != DCP_OK || before == nullptr) {
        std::fprintf(stderr, "tessaly-host: DCP_GetPlugInInfo failed: %s\n", module.Message(status).c_str());
        return kExitFailed;
    }
    PrintDescriptor("Before DCP_Init", before);

    status = module->Init(nullptr);
    if (status != DCP_OK) {
        std::fprintf(stderr, "tessaly-host: DCP_Init failed: %s\n", module.Message(status).c_str());
        return kExitFailed;
    }
    DCP_PlugInInfo* after = nullptr;
    status = module->GetPlugInInfo(&after);
    if (status != DCP_OK || after == nullptr) {
        std::fprintf(stderr, "tessaly-host: DCP_GetPlugInInfo failed: %s\n", module.Message(status).c_str());
        return kExitFailed;
    }
    PrintDescriptor("After DCP_Init", after);
    std::printf("Descriptor address %s across DCP_Init.\n", before == after ? "unchanged" : "CHANGED");
    return kExitOk;
}
