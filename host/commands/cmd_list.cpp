/*
 * Lists the pictures on the camera as text lines or as one JSON document. RunList opens a session
 * and its listing, walks the entries in order and, with --long, reads each picture's record, which
 * LongColumns turns into text and AddRecordFields into JSON fields. Text goes out as the loop
 * runs, JSON after it. A record that cannot be read does not end the loop but makes the command
 * fail.
 */
#include <cstdio>

#include "camera_session.h"
#include "commands.h"
#include "console_output.h"
#include "interruption.h"
#include "json_output.h"
#include "output_level.h"
#include "picture_attributes.h"
#include "plugin_records.h"
#include "picture_text.h"
#include "text_encoding.h"
#include "shown_names.h"

namespace {

// "    1       12305  2001-05-14 09:30:00    640 x 480  " before the name.
std::string LongColumns(const DCP_FileInfo& record) {
    const PictureAttributes attributes = ReadAttributes(record);
    char dimensions[32] = "";
    // Without a still image, or with a zero width or height, the string stays empty and %13s below
    // pads it to 13 blanks, which keeps the names in one column.
    if (attributes.stillImage && attributes.width && attributes.height)
        std::snprintf(dimensions, sizeof dimensions, "%lu x %lu", static_cast<unsigned long>(attributes.width),
                      static_cast<unsigned long>(attributes.height));
    char text[96];
    // The widths are minimums: "640 x 480" has 9 characters and gets 4 blanks before it.
    std::snprintf(text, sizeof text, "%10lu  %-19s%13s  ", static_cast<unsigned long>(record.size),
                  FormatTime(record.time).c_str(), dimensions);
    return text;
}

}  // namespace

int RunList(const PluginModule& module, const CommandLine& line) {
    if (!line.operands.empty()) return UsageError("list takes no operands, not '" + line.operands[0] + "'");
    const bool json = line.Has("--json"), detailed = line.Has("--long");
    CameraSession session(module);
    Listing listing;
    if (const int opened = OpenListing(session, &listing); opened != kExitOk) return opened;
    VerboseLine("DCP_GetDirInfo: %ld pictures", static_cast<long>(listing->count));

    Json pictures = Json::array();
    bool allRead = true;
    if (!json && listing->count == 0) Out("The camera holds no pictures.\n");
    for (int32_t i = 0; i < listing->count && !Interrupted(); ++i) {
        // `i` is the place in the two parallel arrays, `index` the number by which the camera is
        // asked and the user shown the picture.
        const int index = listing->indices[i];
        const std::string name = common::Utf8FromAnsi(listing->entries[i].name);
        Json picture = {{"index", index}, {"name", name}};
        std::string columns;
        if (detailed) {
            PictureRecord record = RecordOwner(module.Exports());
            const DCP_Status status = module->GetFileInfo(session.Handle(), index, 0, record.Receive());
            if (status == DCP_OK) {
                AddRecordFields(*record.Get(), &picture);
                columns = LongColumns(*record.Get());
            } else {
                allRead = false;
                picture["error"] = module.Message(status);
                Err("tessaly-host: cannot read the information of picture %d (%s): %s\n", index,
                    ShownName(name).c_str(), module.Message(status).c_str());
                columns = std::string(10, ' ') + "  (not read)" + std::string(30, ' ');
            }
        }
        if (json)
            pictures.push_back(picture);
        else
            Out("%5d  %s%s\n", index, columns.c_str(), ShownName(name).c_str());
    }
    // Comes before the JSON is printed, so an interrupted run gives no document with pictures
    // missing; text lines already printed stay.
    if (Interrupted()) return kExitInterrupted;
    if (json) PrintJson(Json{{"count", listing->count}, {"pictures", pictures}});
    // Closed in a statement of its own: inside the condition below, a false allRead would skip the
    // call.
    const bool closed = session.Close();
    return allRead && closed ? kExitOk : kExitFailed;
}
