#include "camera_session.h"
#include "commands.h"
#include "console_output.h"
#include "destination_file.h"
#include "folder_download.h"
#include "index_list.h"
#include "name_pattern.h"
#include "output_level.h"
#include "interruption.h"
#include "picture_download.h"
#include "picture_record_owner.h"
#include "picture_text.h"
#include "text_encoding.h"
#include "shown_names.h"

// "get N FILE" writes one file (never into a folder of that name); "get
// LIST DIR" (a range or a list) saves into the folder as pull does.
namespace {

int GetIntoFolder(const PluginModule& module, const std::vector<IndexRange>& ranges, const std::string& folder,
                  bool force, const std::string& pattern) {
    CameraSession session(module);
    Listing listing;
    if (const int opened = OpenListing(session, &listing); opened != kExitOk) return opened;
    std::vector<int> indices;
    std::string error;
    if (!IndicesOnCamera(ranges, listing->count, &indices, &error)) {
        Err("tessaly-host: %s\n", error.c_str());
        return kExitFailed;
    }
    // Once the pictures are known to be there: a failed command leaves no
    // empty folder behind. Still before any picture is read.
    if (!MakeFolder(folder)) return kExitFailed;
    std::vector<PictureRef> pictures;
    for (int index : indices)
        pictures.push_back(PictureRef{index, common::Utf8FromAnsi(listing->entries[index - 1].name)});
    SaveOptions options;
    options.force = force;
    options.namePattern = pattern;
    const SaveReport report = SaveIntoFolder(session, pictures, folder, options);
    PrintSaveSummary(report, pictures.size(), folder, options);
    if (Interrupted()) return kExitInterrupted;
    const bool closed = session.Close();
    return AllDone(report) && closed ? kExitOk : kExitFailed;
}

}  // namespace

int RunGet(const PluginModule& module, const CommandLine& line) {
    if (line.operands.size() != 2)
        return UsageError(
            "get takes a picture index and a file name, e.g. 'get 1 out.jpg', or a list and a folder, "
            "e.g. 'get 3-7 pictures'");
    const std::string& target = line.operands[1];
    std::vector<IndexRange> ranges;
    std::string error;
    if (!ParseIndexList(line.operands[0], &ranges, &error)) return UsageError(error);
    // Written as a range or a list ("3-3" too): into a folder.
    const bool intoFolder = line.operands[0].find_first_of(",-", 1) != std::string::npos;
    const bool force = line.Has("--force");
    if (line.Has("--name") && !intoFolder)
        return UsageError("--name names files in a folder; 'get N FILE' names its file itself");
    if (line.Has("--name") && !CheckNamePattern(line.Value("--name"), &error)) return UsageError(error);
    if (intoFolder) return GetIntoFolder(module, ranges, target, force, line.Value("--name"));
    const int index = ranges[0].first;

    // Before the camera is asked for anything: a destination that cannot be
    // written is not found out after the whole picture has come over.
    DestinationFile destination(target);
    std::string why;
    if (destination.Prepare(force, &why) != DestinationFile::Outcome::kDone) {
        Err("tessaly-host: %s\n", why.c_str());
        return kExitFailed;
    }

    CameraSession session(module);
    Listing listing;
    if (const int opened = OpenListing(session, &listing, index); opened != kExitOk) return opened;

    const std::string name = common::Utf8FromAnsi(listing->entries[index - 1].name);
    PictureRecord record = RecordOwner(module);
    DCP_Status thumbnailStatus = DCP_OK;
    std::string what;
    DCP_Status status = ReadPictureRecord(session, index, false, &record, &thumbnailStatus, &what);
    if (Interrupted()) return kExitInterrupted;
    std::vector<char> data;
    if (status != DCP_OK) {
        session.Report(what.c_str(), status);
        return kExitFailed;
    }
    status = DownloadPicture(session, index, record->size, "", name.empty() ? "picture" : name, &data, &what);
    if (Interrupted()) return kExitInterrupted;
    if (status != DCP_OK) {
        Err("tessaly-host: %s\n", what.c_str());
        return kExitFailed;
    }
    DestinationFile::Outcome outcome = destination.Write(data.data(), data.size(), &why);
    if (outcome == DestinationFile::Outcome::kDone) outcome = destination.Commit(&why);
    if (outcome == DestinationFile::Outcome::kInterrupted) return kExitInterrupted;
    if (outcome != DestinationFile::Outcome::kDone) {
        Err("tessaly-host: %s\n", why.c_str());
        return kExitFailed;
    }
    if (!IsQuiet())
        Out("Picture %d (%s) written to %s: %zu bytes.\n", index, ShownName(name).c_str(), destination.Path().c_str(),
            data.size());
    return session.Close() ? kExitOk : kExitFailed;
}
