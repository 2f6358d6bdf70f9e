#include "camera_session.h"
#include "commands.h"
#include "console_import.h"
#include "console_output.h"
#include "index_list.h"
#include "interruption.h"
#include "name_pattern.h"
#include "output_level.h"
#include "shown_names.h"
#include "text_encoding.h"

// "get N FILE" writes one file (never into a folder of that name); "get
// LIST DIR" (a range or a list) saves into the folder as pull does.
namespace {

int GetIntoFolder(const PluginModule& module, const std::vector<IndexRange>& ranges, const std::string& folder,
                  const ImportOptions& options) {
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
    const ImportReport report = ImportIntoFolder(session, pictures, folder, options);
    PrintSaveSummary(report, folder, options);
    if (Interrupted()) return kExitInterrupted;
    const bool closed = session.Close();
    return report.AllDone() && closed ? kExitOk : kExitFailed;
}

int GetIntoFile(const PluginModule& module, int index, const std::string& target, const ImportOptions& options) {
    CameraSession session(module);
    Listing listing;
    if (const int opened = OpenListing(session, &listing, index); opened != kExitOk) return opened;
    const PictureRef picture{index, common::Utf8FromAnsi(listing->entries[index - 1].name)};
    const ImportReport report = ImportIntoFile(session, picture, target, options);
    if (Interrupted()) return kExitInterrupted;
    if (report.pictures.saved != 1) return kExitFailed;
    if (!IsQuiet())
        Out("Picture %d (%s) written to %s: %llu bytes.\n", index, ShownName(picture.name).c_str(), target.c_str(),
            static_cast<unsigned long long>(report.bytes));
    return session.Close() ? kExitOk : kExitFailed;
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
    ImportOptions options;
    options.force = line.Has("--force");
    options.spaceCheck = !line.Has("--no-space-check");
    options.namePattern = line.Value("--name");
    if (line.Has("--name") && !intoFolder)
        return UsageError("--name names files in a folder; 'get N FILE' names its file itself");
    if (line.Has("--name") && !CheckNamePattern(options.namePattern, &error)) return UsageError(error);
    if (intoFolder) return GetIntoFolder(module, ranges, target, options);
    return GetIntoFile(module, ranges[0].first, target, options);
}
