#include "camera_session.h"
#include "commands.h"
#include "console_output.h"
#include "interruption.h"
#include "picture_text.h"
#include "text_encoding.h"

int RunDelete(const PluginModule& module, const Args& args) {
    if (args.size() != 1) return UsageError("delete takes one picture index, e.g. 'delete 2'");
    int index = 0;
    if (!ParsePictureIndex(args[0], &index)) return kExitUsage;
    CameraSession session(module);
    Listing listing(session, session.OpenAndList());
    if (Interrupted()) return kExitInterrupted;
    if (!listing) return kExitFailed;
    if (!PictureInListing(index, *listing)) return kExitFailed;

    const std::string name = Utf8FromAnsi(listing->entries[index - 1].name);
    const DCP_Status status = module->DeleteFile(session.Handle(), index);
    if (status != DCP_OK) {
        session.Report("cannot delete the picture", status);
        return kExitFailed;
    }
    Out("Deleted picture %d (%s).\n", index, name.c_str());
    return session.Close() ? kExitOk : kExitFailed;
}
