#include "camera_session.h"
#include "commands.h"
#include "console_output.h"
#include "interruption.h"
#include "text_encoding.h"

int RunList(const PluginModule& module, const Args& args) {
    if (!args.empty()) return UsageError("list takes no arguments");
    CameraSession session(module);
    Listing listing(session, session.OpenAndList());
    if (Interrupted()) return kExitInterrupted;
    if (!listing) return kExitFailed;
    if (listing->count == 0) Out("The camera holds no pictures.\n");
    for (int32_t i = 0; i < listing->count; ++i) {
        const DCP_FileInfo& entry = listing->entries[i];
        Out("%5ld  %s\n", static_cast<long>(listing->indices[i]), Utf8FromAnsi(entry.name).c_str());
    }
    return session.Close() ? kExitOk : kExitFailed;
}
