#include <cstdio>

#include "camera_session.h"
#include "commands.h"
#include "picture_text.h"

int RunDelete(const PluginModule& module, const Args& args) {
    if (args.size() != 1) return UsageError("delete takes one picture index, e.g. 'delete 2'");
    int index = 0;
    if (!ParsePictureIndex(args[0], &index)) return kExitUsage;
    CameraSession session(module);
    Listing listing(session, session.OpenAndList());
    if (!listing) return kExitFailed;
    if (!PictureInListing(index, *listing)) return kExitFailed;

    const DCP_FileInfo& entry = listing->entries[index - 1];
    const DCP_Status status = module->DeleteFile(session.Handle(), index);
    if (status != DCP_OK) {
        session.Report("cannot delete the picture", status);
        return kExitFailed;
    }
    std::printf("Deleted picture %d (%s).\n", index, entry.name ? entry.name : "");
    return session.Close() ? kExitOk : kExitFailed;
}
