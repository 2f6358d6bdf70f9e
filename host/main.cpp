// tessaly-host: drives Tessaly.tpx as a host application would.
#include <windows.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "commands.h"

namespace {

const Command kCommands[] = {
    {"info", "[N [--thumbnail FILE] [--force]]",
     "without N: the plug-in descriptor before and after DCP_Init; with N: picture N's size, time and "
     "attributes, and its thumbnail written to FILE",
     RunInfo},
    {"list", "", "list the pictures on the camera with their indices", RunList},
    {"get", "N FILE [--force]", "download picture N into FILE, with a progress bar", RunGet},
    {"pull", "DIR [--thumbnails] [--force]",
     "download every picture into DIR (created if missing); existing files are kept unless --force",
     RunPull},
    {"delete", "N", "delete picture N from the camera", RunDelete},
    {"capture", "[COUNT]", "make the camera take COUNT new pictures (default 1) and show them", RunCapture},
    {"error", "CODE", "show the message DCP_GetError gives for a status code", RunError},
    {"dialog", "[--close-after MS] [MODE]", "show the plug-in dialog over a host window (MODE -2..1, default 0)",
     RunDialog},
};

void PrintHelp(FILE* out) {
    std::fprintf(out,
                 "Usage: tessaly-host [--module PATH] [--camera-dir DIR] COMMAND [ARGS...]\n"
                 "\n"
                 "Loads the Tessaly camera plug-in (Tessaly.tpx) as a host application does\n"
                 "and drives it.\n"
                 "\n"
                 "Commands:\n");
    for (const Command& command : kCommands) {
        std::string head = std::string(command.name) + (command.usage[0] ? " " : "") + command.usage;
        std::fprintf(out, "  %-28s %s\n", head.c_str(), command.summary);
    }
    std::fprintf(out,
                 "\n"
                 "Options:\n"
                 "  --module PATH                load this module instead of Tessaly.tpx beside this program\n"
                 "  --camera-dir DIR             simulated camera only: serve the image files of DIR as its pictures\n"
                 "  -h, --help                   show this help\n"
                 "\n"
                 "Picture indices N count from 1, in the order 'list' shows.\n"
                 "'tessaly-host COMMAND --help' shows one command's usage.\n"
                 "\n"
                 "Exit status: 0 success, 1 the plug-in or camera reported a failure, 2 bad usage.\n");
}

std::wstring DefaultModulePath() {
    wchar_t path[MAX_PATH] = {};
    DWORD length = GetModuleFileNameW(nullptr, path, MAX_PATH);
    std::wstring self(path, length);
    std::wstring::size_type slash = self.find_last_of(L"\\/");
    return (slash == std::wstring::npos ? std::wstring() : self.substr(0, slash + 1)) + L"Tessaly.tpx";
}

std::wstring FromCommandLine(const std::string& text) {
    const int length = MultiByteToWideChar(CP_ACP, 0, text.c_str(), -1, nullptr, 0);
    std::wstring out(static_cast<size_t>(length > 0 ? length : 1), L'\0');
    if (length > 0) MultiByteToWideChar(CP_ACP, 0, text.c_str(), -1, &out[0], length);
    out.resize(out.size() - 1);
    return out;
}

// --camera-dir: the simulated camera library (loaded with the plug-in)
// serves the image files of a folder. The real library has no such control.
bool LoadSimulatedCamera(const std::string& folder) {
    using LoadFolderFn = int32_t(__cdecl*)(const char*);
    HMODULE camera = GetModuleHandleA("DIGITACAM.dll");
    auto loadFolder =
        camera ? reinterpret_cast<LoadFolderFn>(reinterpret_cast<void*>(GetProcAddress(camera, "SimCam_LoadFolder")))
               : nullptr;
    if (loadFolder == nullptr) {
        std::fprintf(stderr,
                     "tessaly-host: --camera-dir works only with the simulated camera library; the DIGITACAM.dll "
                     "in use is another one\n");
        return false;
    }
    const int32_t loaded = loadFolder(folder.c_str());
    if (loaded < 0) {
        std::fprintf(stderr, "tessaly-host: cannot read the folder %s; check that it exists and is readable\n",
                     folder.c_str());
        return false;
    }
    if (loaded == 0)
        std::fprintf(stderr, "tessaly-host: note: %s holds no image files (.jpg, .png, .bmp, .tif); the camera is "
                             "empty\n", folder.c_str());
    return true;
}

}  // namespace

int UsageError(const std::string& text) {
    std::fprintf(stderr, "tessaly-host: %s\nTry 'tessaly-host --help'.\n", text.c_str());
    return kExitUsage;
}

int main(int argc, char** argv) {
    std::string modulePath, cameraDir;
    int i = 1;
    for (; i < argc; ++i) {
        std::string arg = argv[i];
        if (arg == "-h" || arg == "--help") {
            PrintHelp(stdout);
            return kExitOk;
        }
        if (arg == "--module") {
            if (i + 1 >= argc) return UsageError("--module needs a path");
            modulePath = argv[++i];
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
        PrintHelp(stderr);
        return kExitUsage;
    }
    const std::string name = argv[i++];
    const Command* command = nullptr;
    for (const Command& candidate : kCommands)
        if (name == candidate.name) command = &candidate;
    if (command == nullptr) return UsageError("unknown command '" + name + "'");

    Args args(argv + i, argv + argc);
    if (args.size() == 1 && (args[0] == "--help" || args[0] == "-h")) {
        std::printf("Usage: tessaly-host %s %s\n  %s\n", command->name, command->usage, command->summary);
        return kExitOk;
    }

    PluginModule module(modulePath.empty() ? DefaultModulePath() : FromCommandLine(modulePath));
    if (!module.Loaded()) {
        std::fprintf(stderr, "tessaly-host: %s; build it first, or name it with --module PATH\n",
                     module.Failure().c_str());
        return kExitFailed;
    }
    if (!cameraDir.empty() && !LoadSimulatedCamera(cameraDir)) return kExitFailed;
    return command->run(module, args);
}
