// The host tool's commands. Each takes the loaded module and the arguments
// after its name, prints what it sees and returns the process exit status.
#pragma once

#include <string>
#include <vector>

#include "option_scanner.h"
#include "plugin_module.h"

using Args = std::vector<std::string>;

struct Command {
    const char* name;
    const char* usage;    // arguments after the name
    const char* summary;  // one line for --help
    int (*run)(const PluginModule& module, const Args& args);
};

// Exit statuses.
constexpr int kExitOk = 0;
constexpr int kExitFailed = 1;  // the plug-in or the camera reported a failure
constexpr int kExitUsage = 2;   // bad command line

// Prints "tessaly-host: <text>" to stderr and returns kExitUsage.
int UsageError(const std::string& text);


int RunInfo(const PluginModule& module, const Args& args);
int RunPictureInfo(const PluginModule& module, const Args& args);
int RunError(const PluginModule& module, const Args& args);
int RunList(const PluginModule& module, const Args& args);
int RunGet(const PluginModule& module, const Args& args);
int RunDelete(const PluginModule& module, const Args& args);
int RunCapture(const PluginModule& module, const Args& args);
int RunPull(const PluginModule& module, const Args& args);
int RunDialog(const PluginModule& module, const Args& args);
