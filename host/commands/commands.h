// The host tool's commands. Each takes the loaded module and its scanned
// command line (options and operands), prints what it sees and returns the
// process exit status.
#pragma once

#include <string>
#include <vector>

#include "option_scanner.h"
#include "plugin_module.h"

using Args = std::vector<std::string>;

struct Command {
    CommandSyntax syntax;
    int (*run)(const PluginModule& module, const CommandLine& line);
};

// Exit statuses.
constexpr int kExitOk = 0;
constexpr int kExitFailed = 1;  // the plug-in or the camera reported a failure
constexpr int kExitUsage = 2;   // bad command line

// Prints "tessaly-host: <text>" and where to read the usage to stderr, and
// returns kExitUsage.
int UsageError(const std::string& text);

// Each command's run function, from the list in command_table.h; info with a
// picture index runs RunPictureInfo.
#define TESSALY_COMMAND(run, ...) int run(const PluginModule& module, const CommandLine& line);
#include "command_table.h"
#undef TESSALY_COMMAND
int RunPictureInfo(const PluginModule& module, const CommandLine& line);
