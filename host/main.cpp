// tessaly-host: drives Tessaly.tpx as a host application would.
#include <windows.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <string>

#include "commands.h"
#include "console_output.h"
#include "interruption.h"
#include "module_search.h"
#include "text_encoding.h"
#include "simulated_camera.h"

namespace {

const Command kCommands[] = {
    {"info", "[N [--thumbnail FILE] [--force]]",
     "without N: the plug-in descriptor before and after DCP_Init; with N: picture N's size, time and "
     "attributes, and its thumbnail written to FILE",
     RunInfo},
    {"list", "", "list the pictures on the camera with their indices", RunList},
    {"get", "N FILE [--force]", "download picture N into FILE, with a progress bar", RunGet},
    {"pull", "DIR [--thumbnails] [--force]",
     "download every picture into DIR (created if missing); existing files are kept unless --force", RunPull},
    {"delete", "N", "delete picture N from the camera", RunDelete},
    {"capture", "[COUNT]", "make the camera take COUNT new pictures (default 1) and show them", RunCapture},
    {"error", "CODE", "show the message DCP_GetError gives for a status code", RunError},
    {"dialog", "[--close-after MS] [MODE]", "show the plug-in dialog over a host window (MODE -2..1, default 0)",
     RunDialog},
};

void PrintHelp(void (*print)(const char*, ...)) {
    print(
        "Usage: tessaly-host [--module PATH] [--library-dir DIR] [--camera-dir DIR] COMMAND [ARGS...]\n"
        "\n"
        "Loads the Tessaly camera plug-in (Tessaly.tpx) as a host application does\n"
        "and drives it.\n"
        "\n"
        "Commands:\n");
    for (const Command& command : kCommands) {
        std::string head = std::string(command.name) + (command.usage[0] ? " " : "") + command.usage;
        print("  %-28s %s\n", head.c_str(), command.summary);
    }
    print(
        "\n"
        "Options:\n"
        "  --module PATH                load this module instead of Tessaly.tpx beside this program\n"
        "  --library-dir DIR            use the camera library DIGITACAM.dll in DIR (without it: the one\n"
        "                               beside the module, else the camera software's folder)\n"
        "  --camera-dir DIR             simulated camera only: serve the image files of DIR as its pictures\n"
        "  -h, --help                   show this help\n"
        "\n"
        "Picture indices N count from 1, in the order 'list' shows.\n"
        "'tessaly-host COMMAND --help' shows one command's usage.\n"
        "\n"
        "Exit status: 0 success, 1 the plug-in or camera reported a failure, 2 bad usage,\n"
        "130 interrupted (Ctrl+C).\n");
}

std::string DefaultModulePath() {
    wchar_t path[MAX_PATH * 4] = {};
    const DWORD length = GetModuleFileNameW(nullptr, path, sizeof path / sizeof path[0]);
    const std::string self = Utf8FromWide(path, static_cast<int>(length));
    std::string::size_type slash = self.find_last_of("\\/");
    return (slash == std::string::npos ? std::string() : self.substr(0, slash + 1)) + "Tessaly.tpx";
}

}  // namespace

int UsageError(const std::string& text) {
    Err("tessaly-host: %s\nTry 'tessaly-host --help'.\n", text.c_str());
    return kExitUsage;
}

namespace {

int Run(const std::vector<std::string>& argv) {
    const int argc = static_cast<int>(argv.size());
    std::string modulePath, cameraDir, libraryDir;
    int i = 0;
    for (; i < argc; ++i) {
        std::string arg = argv[i];
        if (arg == "-h" || arg == "--help") {
            PrintHelp(Out);
            return kExitOk;
        }
        if (arg == "--module") {
            if (i + 1 >= argc) return UsageError("--module needs a path");
            modulePath = argv[++i];
            continue;
        }
        if (arg == "--library-dir") {
            if (i + 1 >= argc) return UsageError("--library-dir needs the folder that holds DIGITACAM.dll");
            libraryDir = argv[++i];
            continue;
        }
        if (arg == "--camera-dir") {
            if (i + 1 >= argc) return UsageError("--camera-dir needs a folder of image files");
            cameraDir = argv[++i];
            continue;
        }
        if (arg.rfind("--", 0) == 0) return UsageError("unknown option '" + arg + "'");
        break;
    }
    if (i >= argc) {
        PrintHelp(Err);
        return kExitUsage;
    }
    const std::string name = argv[i++];
    const Command* command = nullptr;
    for (const Command& candidate : kCommands)
        if (name == candidate.name) command = &candidate;
    if (command == nullptr) return UsageError("unknown command '" + name + "'");

    Args args(argv.begin() + i, argv.end());
    if (args.size() == 1 && (args[0] == "--help" || args[0] == "-h")) {
        Out("Usage: tessaly-host %s %s\n  %s\n", command->name, command->usage, command->summary);
        return kExitOk;
    }

    if (!libraryDir.empty()) {
        std::string why;
        if (!UseLibraryFolder(libraryDir, &why)) {
            Err("tessaly-host: %s\n", why.c_str());
            return kExitFailed;
        }
    } else {
        UseCameraSoftwareFolder();
    }
    PluginModule module(WideFromUtf8(modulePath.empty() ? DefaultModulePath() : modulePath));
    if (!module.Loaded()) {
        Err("tessaly-host: %s\n", module.Failure().c_str());
        return kExitFailed;
    }
    if (!SimulatorSetUp()) return kExitUsage;
    if (!cameraDir.empty() && !LoadSimulatedCamera(cameraDir)) return kExitFailed;
    const int status = Interrupted() ? kExitInterrupted : command->run(module, args);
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
