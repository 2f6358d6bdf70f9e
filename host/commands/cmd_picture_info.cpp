/*
 * Shows one picture's record and, with --thumbnail, saves its thumbnail to a file. RunPictureInfo
 * first settles what needs no camera, namely the operand, the index and the destination; then it
 * opens the session, reads the record, prints it, and writes and commits the thumbnail. JSON
 * fields gather in one document, printed at the end or when reading the thumbnail fails.
 */
#include "camera_blocks.h"
#include "camera_session.h"
#include "commands.h"
#include "console_output.h"
#include "destination_file.h"
#include "interruption.h"
#include "json_output.h"
#include "picture_download.h"
#include "plugin_records.h"
#include "picture_text.h"
#include "temporary_names.h"
#include "text_encoding.h"
#include "shown_names.h"

int RunPictureInfo(const PluginModule& module, const CommandLine& line) {
    if (line.operands.size() != 1) return UsageError("info takes one picture index, e.g. 'info 2'");
    const std::string indexArg = line.operands[0], thumbnailFile = line.Value("--thumbnail");
    const bool force = line.Has("--force"), json = line.Has("--json");
    // An empty thumbnailFile means "no thumbnail wanted" in all that follows, so an option given
    // with an empty name has to be refused here.
    if (line.Has("--thumbnail") && thumbnailFile.empty()) return UsageError("--thumbnail needs a file name");

    int index = 0;
    if (!ParsePictureIndex(indexArg, &index)) return kExitUsage;
    // Declared before `destination`, which is given its address, and so destroyed after it.
    TemporaryNames temporaries(nullptr);
    DestinationFile destination(thumbnailFile, &temporaries, [] { return Interrupted(); });
    std::string why;
    // Prepared before the session opens, so a destination that cannot be used is reported without
    // reading from the camera.
    if (!thumbnailFile.empty() && destination.Prepare(force, &why) != DestinationFile::Outcome::kDone) {
        Err("tessaly-host: %s\n", why.c_str());
        return kExitFailed;
    }
    CameraSession session(module);
    Listing listing;
    if (const int opened = OpenListing(session, &listing, index); opened != kExitOk) return opened;

    PictureRecord record = RecordOwner(module.Exports());
    DCP_Status thumbnailStatus = DCP_OK;
    std::string what;
    const DCP_Status status =
        ReadPictureRecord(session.Access(), index, !thumbnailFile.empty(), &record, &thumbnailStatus, &what);
    // Tested before `status`, so a read that fails after Ctrl+C ends as interrupted and not as a
    // camera failure.
    if (Interrupted()) return kExitInterrupted;
    // Picture indices count from 1 and entries from 0: picture 2 is entries[1].
    const std::string name = common::Utf8FromAnsi(listing->entries[index - 1].name);
    if (!json) Out("Picture %d: %s\n", index, ShownName(name).c_str());
    if (status != DCP_OK) {
        session.Report(what.c_str(), status);
        return kExitFailed;
    }
    Json document = {{"index", index}, {"name", name}};
    AddRecordFields(*record.Get(), &document);
    // Asked for or not: a "false" for a thumbnail never read would say the
    // picture has none.
    const bool thumbnailAsked = !thumbnailFile.empty();
    document["thumbnail"] = thumbnailAsked ? Json(record->thumbnail != nullptr) : Json(nullptr);
    if (!json) PrintPictureRecord(*record.Get(), thumbnailAsked);
    // The record itself was read, so its fields are still shown before the command fails; the text
    // form was printed above.
    if (thumbnailStatus != DCP_OK) {
        if (json) PrintJson(document);
        session.Report("cannot read the thumbnail", thumbnailStatus);
        return kExitFailed;
    }

    if (!thumbnailFile.empty()) {
        const size_t length = ThumbnailLength(record->thumbnail, &why);
        if (length == 0) {
            Err("tessaly-host: %s; nothing written to %s\n", why.c_str(), thumbnailFile.c_str());
            return kExitFailed;
        }
        DestinationFile::Outcome outcome = destination.Write(record->thumbnail, length, &why);
        // Commit runs only after a complete Write. `outcome` then holds the result of whichever
        // step came last, so the tests below serve both.
        if (outcome == DestinationFile::Outcome::kDone) outcome = destination.Commit(&why);
        if (outcome == DestinationFile::Outcome::kInterrupted) return kExitInterrupted;
        if (outcome != DestinationFile::Outcome::kDone) {
            Err("tessaly-host: %s\n", why.c_str());
            return kExitFailed;
        }
        // Added after the commit, so these fields appear only once the file is in place.
        document["thumbnailFile"] = destination.Path();
        document["thumbnailBytes"] = length;
        if (!json) Out("Thumbnail written to %s (%zu bytes).\n", thumbnailFile.c_str(), length);
    }
    if (json) PrintJson(document);
    return session.Close() ? kExitOk : kExitFailed;
}
