// Test-side view of Tessaly.tpx: loaded from beside the test program by its
// full name, as a host loads it, with every export bound by the shared loader.
#pragma once

#include <windows.h>

#include <string>

#include "plugin_loader.h"

struct PluginUnderTest : DcpExports {
    common::UniqueModule module;
    HMODULE Module() const { return module.Get(); }

    // Loads the module (a fresh load when no other reference holds it).
    bool Load();
    void Unload();

    // Full path of a file beside the running test program.
    static std::string BesideTestProgram(const char* fileName);
};
