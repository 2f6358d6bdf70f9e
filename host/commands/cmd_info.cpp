/*
 * Prints the plug-in's descriptor twice, before and after DCP_Init, so that what initialisation
 * changes can be seen. RunInfo hands a command line with operands to RunPictureInfo; otherwise it
 * fetches the descriptor, calls Init, fetches it again and compares the two pointers. Text goes
 * out step by step through PrintDescriptor, while JSON is gathered through DescriptorJson and
 * printed once at the end. A failing Init therefore leaves the first text block on the screen but
 * no JSON.
 */
#include <cstring>

#include "commands.h"
#include "console_output.h"
#include "json_output.h"
#include "module_search.h"
#include "text_encoding.h"

namespace {

// The precision in %.40s ends the read after 40 characters, so a name needs no terminating zero
// within them.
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

// Takes in the first model only: a modelCount of 3 still gives one entry in "models". A null
// pointer or a count of zero or less gives an empty array.
Json DescriptorJson(const DCP_PlugInInfo* info) {
    Json models = Json::array();
    if (info->models != nullptr && info->modelCount > 0) {
        const DCP_ModelInfo& model = info->models[0];
        models.push_back(
            {{"id", model.modelId},
             {"name", common::Utf8FromAnsi(std::string(model.name, strnlen(model.name, sizeof model.name)).c_str())},
             {"flags", model.modelFlags},
             {"reserved", model.reserved}});
    }
    // strnlen stops at the field's size, so a name that fills its field without a terminating zero
    // is not read past the end; the std::string copy supplies the zero that c_str() needs.
    return {{"level", info->level},
            {"name", common::Utf8FromAnsi(std::string(info->name, strnlen(info->name, sizeof info->name)).c_str())},
            {"options", info->options},
            {"modelCount", info->modelCount},
            {"models", models}};
}

}  // namespace

int RunInfo(const PluginModule& module, const CommandLine& line) {
    // "info N" is about a picture; plain "info" about the plug-in.
    if (!line.operands.empty()) return RunPictureInfo(module, line);
    if (line.Has("--thumbnail") || line.Has("--force"))
        return UsageError("--thumbnail and --force go with a picture index, e.g. 'info 1 --thumbnail t.bmp'");
    const bool json = line.Has("--json");
    DCP_PlugInInfo* before = nullptr;
    DCP_Status status = module->GetPlugInInfo(&before);
    if (status != DCP_OK || before == nullptr) {
        Err("tessaly-host: DCP_GetPlugInInfo failed: %s\n", module.Message(status).c_str());
        return kExitFailed;
    }
    std::string library, version;
    // Not knowing the library is no failure: the text leaves its lines out and the JSON holds
    // null.
    const bool libraryKnown = LoadedCameraLibrary(&library, &version);
    if (!json) {
        Out("Module          %s\n", module.Path().c_str());
        if (libraryKnown)
            Out("Camera library  %s\n                %s\n", library.c_str(),
                version.empty() ? "(no version record)" : version.c_str());
        PrintDescriptor("Before DCP_Init", before);
    }
    // Copied before Init, since the plug-in may fill in the same descriptor again: read afterwards
    // through `before`, the new values would pass for the old.
    const Json beforeJson = DescriptorJson(before);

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
    if (json) {
        Json document = {{"module", module.Path()}};
        document["cameraLibrary"] = libraryKnown ? Json(library) : Json(nullptr);
        document["cameraLibraryVersion"] = libraryKnown && !version.empty() ? Json(version) : Json(nullptr);
        document["beforeInit"] = beforeJson;
        document["afterInit"] = DescriptorJson(after);
        // Compares the pointers, not the contents: true says nothing about whether the fields
        // changed.
        document["sameAddress"] = before == after;
        PrintJson(document);
        return kExitOk;
    }
    PrintDescriptor("After DCP_Init", after);
    Out("Descriptor address %s across DCP_Init.\n", before == after ? "unchanged" : "CHANGED");
    return kExitOk;
}
