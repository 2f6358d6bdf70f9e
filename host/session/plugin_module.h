// The plug-in as the tool holds it: the shared loader's module, with every
// export bound once, and the plug-in's own text for a status code. Loaded by
// its full path with the altered search order, so the camera library beside
// it is found.
#pragma once

#include <string>

#include "plugin_loader.h"

class PluginModule {
public:
    explicit PluginModule(const std::wstring& path);

    bool Loaded() const { return module_.Loaded(); }
    const std::string& Failure() const { return failure_; }
    // The file loaded (or tried), full path in UTF-8.
    const std::string& Path() const { return path_; }
    const DcpExports* operator->() const { return &module_.Exports(); }
    const DcpExports& Exports() const { return module_.Exports(); }

    // Text of DCP_GetError for a status code.
    std::string Message(DCP_Status code) const;

private:
    DcpModule module_;
    std::string failure_;
    std::string path_;
};
