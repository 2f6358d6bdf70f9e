// tessaly-host: drives Tessaly.tpx as a host application would.
#include <windows.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "commands.h"
#include "console_output.h"
#include "interruption.h"
#include "module_search.h"
#include "output_level.h"
#include "command_line_arguments.h"
#include "text_encoding.h"
#include "simulated_camera.h"
#include "simulator_control.h"

namespace {

const std::vector<OptionSpec> kGlobalOptions = {
    {"--module", nullptr, "PATH", "load this module instead of Tessaly.tpx beside this program"},
    {"--library-dir", nullptr, "DIR",
     "use the camera library DIGITACAM.dll in DIR (without it: the one beside the module, else the camera "
     "software's folder)"},
    {"--camera-dir", nullptr, "DIR", "simulated camera only: serve the image files of DIR as its pictures"},
    {"--camera-link", nullptr, "LINK",
     "simulated camera only: read pictures as fast as a camera on LINK would: serial (11,520 bytes/s), usb "
     "(USB 1.1, 1,000,000 bytes/s) or instant (the default)"},
    {"--quiet", "-q", nullptr, "no progress, per-picture lines or summaries; what was asked for and errors only"},
    {"--verbose", "-v", nullptr, "also say each step taken with the plug-in, on stderr"},
};

const OptionSpec kForce = {"--force", nullptr, nullptr, "replace files that exist"};
const OptionSpec kNoSpaceCheck = {"--no-space-check", nullptr, nullptr,
                                  "start even when the free space is less than the pictures need"};
const OptionSpec kJson = {"--json", nullptr, nullptr, "print one JSON document (UTF-8) instead of text"};
const OptionSpec kName = {"--name", nullptr, "PATTERN",
                          "name the files by PATTERN: %Y %m %d %H %M %S (the picture's time, the camera's "
                          "clock), %n %e (its name and extension), %i (its index), %%"};

// The table of command_table.h, a row each.
const std::vector<Command> kCommands = {
#define TESSALY_COMMAND(run, ...) {{__VA_ARGS__}, run},
#include "command_table.h"
#undef TESSALY_COMMAND
};

const char* g_commandName = nullptr;  // for the usage hint

// "  HEAD                         TEXT", the text wrapped at word breaks to
// fit 80 columns, its further lines under its first.
void PrintEntry(void (*print)(const char*, ...), const std::string& head, const std::string& text,
                size_t kIndent = 31) {
    constexpr size_t kWidth = 79;
    std::string line;
    size_t start = 0;
    bool first = true;
    while (start < text.size()) {
        size_t end = text.size();
        if (end - start > kWidth - kIndent) {
            end = text.rfind(' ', start + (kWidth - kIndent));
            if (end == std::string::npos || end <= start) end = text.find(' ', start + (kWidth - kIndent));
            if (end == std::string::npos) end = text.size();
        }
        print("  %-*s%s\n", static_cast<int>(kIndent - 2), first ? head.c_str() : "",
              text.substr(start, end - start).c_str());
        first = false;
        start = end + 1;
    }
    if (first) print("  %s\n", head.c_str());
}

void PrintOptions(void (*print)(const char*, ...), const std::vector<OptionSpec>& options) {
    for (const OptionSpec& option : options) {
        std::string head = option.shortName ? std::string(option.shortName) + ", " : std::string();
        head += option.name;
        if (option.valueName) head += std::string(" ") + option.valueName;
        PrintEntry(print, head, option.help);
    }
}

void PrintHelp(void (*print)(const char*, ...)) {
    print(
        "Usage: tessaly-host [OPTIONS] COMMAND [ARGS...]\n"
        "\n"
        "Loads the Tessaly camera plug-in (Tessaly.tpx) as a host application does\n"
        "and drives it.\n"
        "\n"
        "Commands:\n");
    for (const Command& command : kCommands) {
        const CommandSyntax& syntax = command.syntax;
        std::string head = std::string(syntax.name) + (syntax.operands[0] ? " " : "") + syntax.operands;
        PrintEntry(print, head, syntax.summary);
    }
    print("\nOptions (before or after the command):\n");
    PrintOptions(print, kGlobalOptions);
    print(
        "  -h, --help                   show this help; after a command, that command's\n"
        "                               help\n"
        "  --                           end of options: what follows are operands\n"
        "\n"
        "Picture indices count from 1, in the order 'list' shows.\n"
        "'tessaly-host COMMAND --help' shows one command's options.\n"
        "\n"
        "Exit status: 0 success, 1 the plug-in or camera reported a failure,\n"
        "2 bad usage, 130 interrupted (Ctrl+C).\n");
}

void PrintCommandHelp(const CommandSyntax& syntax) {
    Out("Usage: tessaly-host %s%s%s%s\n", syntax.name, syntax.operands[0] ? " " : "", syntax.operands,
        syntax.options.empty() ? "" : " [OPTIONS]");
    PrintEntry(Out, "", syntax.summary, 2);
    if (!syntax.options.empty()) {
        Out("\nOptions:\n");
        PrintOptions(Out, syntax.options);
    }
    Out("\nAnd those of every command (see tessaly-host --help): --module, --library-dir,\n"
        "--camera-dir, --camera-link, --quiet, --verbose.\n");
}

std::string DefaultModulePath() {
    wchar_t path[MAX_PATH * 4] = {};
    const DWORD length = GetModuleFileNameW(nullptr, path, sizeof path / sizeof path[0]);
    const std::string self = common::Utf8FromWide(path, static_cast<int>(length));
    std::string::size_type slash = self.find_last_of("\\/");
    return (slash == std::string::npos ? std::string() : self.substr(0, slash + 1)) + "Tessaly.tpx";
}

}  // namespace

int UsageError(const std::string& text) {
    Err("tessaly-host: %s\nTry 'tessaly-host %s%s--help'.\n", text.c_str(), g_commandName ? g_commandName : "",
        g_commandName ? " " : "");
    return kExitUsage;
}

namespace {

int Run(const std::vector<std::string>& argv) {
    std::vector<CommandSyntax> syntaxes;
    for (const Command& command : kCommands) syntaxes.push_back(command.syntax);
    CommandLine line;
    std::string error;
    if (!ScanCommandLine(argv, kGlobalOptions, syntaxes, &line, &error)) {
        if (line.command != nullptr) g_commandName = line.command->name;
        return UsageError(error);
    }
    if (line.command == nullptr) {
        PrintHelp(line.help ? Out : Err);
        return line.help ? kExitOk : kExitUsage;
    }
    g_commandName = line.command->name;
    if (line.help) {
        PrintCommandHelp(*line.command);
        return kExitOk;
    }
    if (line.Has("--quiet") && line.Has("--verbose")) return UsageError("--quiet and --verbose exclude each other");
    SetOutputLevel(line.Has("--quiet")     ? OutputLevel::Quiet
                   : line.Has("--verbose") ? OutputLevel::Verbose
                                           : OutputLevel::Normal);
    const Command& command = kCommands[static_cast<size_t>(line.command - syntaxes.data())];
    const std::string modulePath = line.Value("--module"), libraryDir = line.Value("--library-dir"),
                      cameraDir = line.Value("--camera-dir"), cameraLink = line.Value("--camera-link");
    for (const char* option : {"--module", "--library-dir", "--camera-dir"})
        if (line.Has(option) && line.Value(option).empty()) return UsageError(std::string(option) + " needs a path");
    if (line.Has("--camera-link") && !IsCameraLinkName(cameraLink))
        return UsageError("--camera-link takes " + std::string(simulator::kCameraLinkNames) + ", not '" + cameraLink +
                          "'");

    if (!libraryDir.empty()) {
        std::string why;
        if (!UseLibraryFolder(libraryDir, &why)) {
            Err("tessaly-host: %s\n", why.c_str());
            return kExitFailed;
        }
    } else {
        UseCameraSoftwareFolder();
    }
    PluginModule module(common::WideFromUtf8(modulePath.empty() ? DefaultModulePath() : modulePath));
    if (!module.Loaded()) {
        Err("tessaly-host: %s\n", module.Failure().c_str());
        return kExitFailed;
    }
    if (!SimulatorSetUp()) return kExitUsage;
    VerboseLine("loaded %s and its thirteen exports", module.Path().c_str());
    if (!cameraDir.empty() && !LoadSimulatedCamera(cameraDir)) return kExitFailed;
    if (line.Has("--camera-link") && !SetSimulatedCameraLink(cameraLink)) return kExitFailed;
    const int status = Interrupted() ? kExitInterrupted : command.run(module, line);
    // Whatever the command managed before it stopped stays; the status says
    // it did not run to its end.
    if (Interrupted()) {
        Err("tessaly-host: interrupted\n");
        return kExitInterrupted;
    }
    return status;
}

}  // namespace

int main() {
    InstallInterruptHandler();
    const int status = Run(CommandLineArguments());
    FlushOut();
    return status;
}
