#include <cstdio>

#include "camera_session.h"
#include "commands.h"

int RunList(const PluginModule& module, const Args& args) {
    if (!args.empty()) return UsageError("list takes no arguments");
    CameraSession session(module);
    Listing listing(session, session.OpenAndList());
    if (!listing) return kExitFailed;
    if (listing->count == 0) std::printf("The camera holds no pictures.\n");
    for (int32_t i = 0; i < listing->count; ++i) {
        const DCP_FileInfo& entry = listing->entries[i];
        std::printf("%5ld  %s\n", static_cast<long>(listing->indices[i]), entry.name ? entry.name : "");
    }
    return session.Close() ? kExitOk : kExitFailed;
}
