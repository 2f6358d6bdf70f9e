// The plug-in as the tool holds it: the shared loader's module, with every
// export bound once, and the plug-in's own text for a status code.
#pragma once

#include <string>

#include "plugin_loader.h"

class PluginModule {
public:
    explicit PluginModule(const std::wstring& path) { module_.Load(path, &failure_); }

    bool Loaded() const { return module_.Loaded(); }
    const std::string& Failure() const { return failure_; }
    const DcpExports* operator->() const { return &module_.Exports(); }

    // Text of DCP_GetError for a status code.
    std::string Message(DCP_Status code) const;

private:
    DcpModule module_;
    std::string failure_;
};
