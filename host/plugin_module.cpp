#include "plugin_module.h"

std::string PluginModule::Message(DCP_Status code) const {
    char text[256] = {};
    module_->GetError(code, text, sizeof text);
    return text;
}
