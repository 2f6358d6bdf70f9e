#include "camera_session.h"
#include "commands.h"
#include "console_output.h"
#include "index_list.h"
#include "interruption.h"
#include "output_level.h"
#include "picture_text.h"
#include "text_encoding.h"
#include "shown_names.h"

int RunDelete(const PluginModule& module, const CommandLine& line) {
    if (line.operands.size() != 1)
        return UsageError("delete takes one picture index or list, e.g. 'delete 2' or 'delete 2,4'");
    std::vector<IndexRange> ranges;
    std::string error;
    if (!ParseIndexList(line.operands[0], &ranges, &error)) return UsageError(error);
    CameraSession session(module);
    Listing listing;
    if (const int opened = OpenListing(session, &listing); opened != kExitOk) return opened;
    std::vector<int> indices;
    if (!IndicesOnCamera(ranges, listing->count, &indices, &error)) {
        Err("tessaly-host: %s\n", error.c_str());
        return kExitFailed;
    }
    if (indices.empty() && !IsQuiet()) Out("The camera holds no pictures.\n");
    // Indices stay as they are for the length of a connection, deleted
    // pictures and all, so the order of deletion does not matter. Ctrl+C
    // lets the deletion in hand finish and starts no other.
    bool allDeleted = true;
    for (size_t i = 0; i < indices.size() && !Interrupted(); ++i) {
        const int index = indices[i];
        const std::string name = common::Utf8FromAnsi(listing->entries[index - 1].name);
        const DCP_Status status = module->DeleteFile(session.Handle(), index);
        if (status != DCP_OK) {
            Err("tessaly-host: cannot delete picture %d (%s): %s\n", index, ShownName(name).c_str(),
                module.Message(status).c_str());
            allDeleted = false;
            continue;
        }
        if (!IsQuiet()) Out("Deleted picture %d (%s).\n", index, ShownName(name).c_str());
    }
    if (Interrupted()) return kExitInterrupted;
    const bool closed = session.Close();
    return allDeleted && closed ? kExitOk : kExitFailed;
}
