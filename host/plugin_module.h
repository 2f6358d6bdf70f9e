// Loads Tessaly.tpx the way a host application does: LoadLibraryA by path,
// every export looked up by name with GetProcAddress.
#pragma once

#include <windows.h>

#include <string>

#include "dcp_plugin.h"

class PluginModule {
public:
    explicit PluginModule(const std::string& path);
    ~PluginModule();
    PluginModule(const PluginModule&) = delete;
    PluginModule& operator=(const PluginModule&) = delete;

    bool Loaded() const { return module_ != nullptr; }
    const std::string& Failure() const { return failure_; }

    // Null when the module lacks the export.
    template <typename Fn>
    Fn Bind(const char* name) const {
        return module_ ? reinterpret_cast<Fn>(reinterpret_cast<void*>(GetProcAddress(module_, name))) : nullptr;
    }

    // Text of DCP_GetError for a status code.
    std::string Message(DCP_Status code) const;

private:
    HMODULE module_ = nullptr;
    std::string failure_;
};
