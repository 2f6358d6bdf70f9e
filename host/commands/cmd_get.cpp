#include <windows.h>

#include "camera_session.h"
#include "commands.h"
#include "console_import.h"
#include "console_output.h"
#include "index_list.h"
#include "interruption.h"
#include "name_pattern.h"
#include "output_level.h"
#include "picture_download.h"
#include "picture_text.h"
#include "progress_bar.h"
#include "shown_names.h"
#include "text_encoding.h"

// "get N FILE" writes one file; "get LIST DIR" (a range, a list, "all") and
// "get N DIR" of an existing folder save into the folder as pull does; "get
// N -" writes the picture to standard output.
namespace {

bool IsExistingFolder(const std::string& path) {
    const DWORD attributes = GetFileAttributesW(common::WideFromUtf8(path).c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

// A download's progress as the bar on stderr; Ctrl+C stops it.
class BarSink : public DownloadSink {
public:
    BarSink(const std::string& name, uint64_t size) : bar_("", name, size) {}
    bool Progress(uint64_t bytesDone) override {
        bar_.Show(bytesDone);
        return Interrupted();
    }
    void Finish(const char* outcome) { bar_.Finish(outcome); }

private:
    ProgressBar bar_;
};

// Binary data on a console would be garbage on the screen and could act on
// the terminal; a redirection or a pipe takes it. Nothing is written to disk
// here, so the importer's file steps have no part in it.
int GetToStandardOutput(const PluginModule& module, int index) {
    if (StdoutIsConsole()) {
        Err("tessaly-host: standard output is a console; 'get N -' writes the picture's bytes to a pipe or a "
            "file, e.g. 'get %d - > picture.jpg'\n",
            index);
        return kExitFailed;
    }
    CameraSession session(module);
    Listing listing;
    if (const int opened = OpenListing(session, &listing, index); opened != kExitOk) return opened;
    const std::string name = common::Utf8FromAnsi(listing->entries[index - 1].name);
    PictureRecord record = RecordOwner(module.Exports());
    DCP_Status thumbnailStatus = DCP_OK;
    std::string what;
    DCP_Status status = ReadPictureRecord(session.Access(), index, false, &record, &thumbnailStatus, &what);
    if (Interrupted()) return kExitInterrupted;
    if (status != DCP_OK) {
        session.Report(what.c_str(), status);
        return kExitFailed;
    }
    std::vector<char> data;
    {
        BarSink bar(name.empty() ? "picture" : ShownName(name), record->size);
        status = DownloadPicture(session.Access(), index, record->size, &bar, &data, &what);
        bar.Finish(status == DCP_OK ? "done" : Interrupted() ? "interrupted" : "failed");
    }
    if (Interrupted()) return kExitInterrupted;
    std::string why;
    if (status != DCP_OK || !WriteStdoutBytes(data.data(), data.size(), &why)) {
        Err("tessaly-host: %s\n", status != DCP_OK ? what.c_str() : why.c_str());
        return kExitFailed;
    }
    if (!IsQuiet())
        Err("Picture %d (%s) written to standard output: %zu bytes.\n", index, ShownName(name).c_str(), data.size());
    return session.Close() ? kExitOk : kExitFailed;
}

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
    // Written as a range, a list ("3-3" too) or "all", or naming a folder
    // that is there: into a folder.
    const bool several = line.operands[0] == "all" || line.operands[0].find_first_of(",-", 1) != std::string::npos;
    const bool toStandardOutput = target == "-";
    if (toStandardOutput && several) return UsageError("'-' (standard output) takes one picture, e.g. 'get 3 -'");
    const bool intoFolder = several || (!toStandardOutput && IsExistingFolder(target));
    ImportOptions options;
    options.force = line.Has("--force");
    options.spaceCheck = !line.Has("--no-space-check");
    options.namePattern = line.Value("--name");
    if (line.Has("--name") && !intoFolder)
        return UsageError("--name names files in a folder; 'get N FILE' names its file itself");
    if (line.Has("--name") && !CheckNamePattern(options.namePattern, &error)) return UsageError(error);
    if (intoFolder) return GetIntoFolder(module, ranges, target, options);
    if (toStandardOutput) return GetToStandardOutput(module, ranges[0].first);
    return GetIntoFile(module, ranges[0].first, target, options);
}
