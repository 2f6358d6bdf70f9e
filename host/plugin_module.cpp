#include "plugin_module.h"

PluginModule::PluginModule(const std::string& path) {
    module_ = LoadLibraryA(path.c_str());
    if (module_ == nullptr) {
        failure_ = "cannot load " + path + " (Windows error " + std::to_string(GetLastError()) +
                   "); build it first, or name it with --module PATH";
    }
}

PluginModule::~PluginModule() {
    if (module_ != nullptr) FreeLibrary(module_);
}

std::string PluginModule::Message(DCP_Status code) const {
    auto getError = Bind<DCP_GetErrorFn>("DCP_GetError");
    if (getError == nullptr) return "status " + std::to_string(code);
    char text[256] = {};
    getError(code, text, sizeof text);
    return text;
}
