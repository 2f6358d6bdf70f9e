#include "camera_session.h"
#include "commands.h"
#include "console_output.h"
#include "destination_file.h"
#include "interruption.h"
#include "picture_download.h"
#include "picture_record_owner.h"
#include "picture_text.h"
#include "text_encoding.h"

int RunGet(const PluginModule& module, const Args& args) {
    std::vector<std::string> positional;
    bool force = false;
    for (const std::string& arg : args) {
        if (arg == "--force")
            force = true;
        else if (arg.rfind("--", 0) == 0)
            return UsageError("unknown option '" + arg + "' for get");
        else
            positional.push_back(arg);
    }
    if (positional.size() != 2) return UsageError("get takes a picture index and a file name, e.g. 'get 1 out.jpg'");
    int index = 0;
    if (!ParsePictureIndex(positional[0], &index)) return kExitUsage;

    // Before the camera is asked for anything: a destination that cannot be
    // written is not found out after the whole picture has come over.
    DestinationFile destination(positional[1]);
    std::string why;
    if (destination.Prepare(force, &why) != DestinationFile::Outcome::kDone) {
        Err("tessaly-host: %s\n", why.c_str());
        return kExitFailed;
    }

    CameraSession session(module);
    Listing listing(session, session.OpenAndList());
    if (Interrupted()) return kExitInterrupted;
    if (!listing) return kExitFailed;
    if (!PictureInListing(index, *listing)) return kExitFailed;

    const std::string name = Utf8FromAnsi(listing->entries[index - 1].name);
    PictureRecord record(module);
    DCP_Status thumbnailStatus = DCP_OK;
    std::string what;
    DCP_Status status = ReadPictureRecord(session, index, false, &record, &thumbnailStatus, &what);
    if (Interrupted()) return kExitInterrupted;
    std::vector<char> data;
    if (status == DCP_OK)
        status = DownloadPicture(session, index, record->size, name.empty() ? "picture" : name, &data, &what);
    if (Interrupted()) return kExitInterrupted;
    if (status != DCP_OK) {
        session.Report(what.c_str(), status);
        return kExitFailed;
    }
    DestinationFile::Outcome outcome = destination.Write(data.data(), data.size(), &why);
    if (outcome == DestinationFile::Outcome::kDone) outcome = destination.Commit(&why);
    if (outcome == DestinationFile::Outcome::kInterrupted) return kExitInterrupted;
    if (outcome != DestinationFile::Outcome::kDone) {
        Err("tessaly-host: %s\n", why.c_str());
        return kExitFailed;
    }
    Out("Picture %d (%s) written to %s: %zu bytes.\n", index, name.c_str(), destination.Path().c_str(), data.size());
    return session.Close() ? kExitOk : kExitFailed;
}
