#include "camera_session.h"
#include "commands.h"
#include "console_output.h"
#include "console_import.h"
#include "name_pattern.h"
#include "output_level.h"
#include "text_encoding.h"
#include "interruption.h"
#include "plugin_records.h"
#include "picture_text.h"

int RunCapture(const PluginModule& module, const CommandLine& line) {
    int count = 1;
    const Args& args = line.operands;
    if (args.size() > 1 || (args.size() == 1 && (!ParseInt32(args[0], &count) || count < 1)))
        return UsageError("capture takes an optional number of pictures to take (1 or more)");
    ImportOptions options;
    options.force = line.Has("--force");
    options.spaceCheck = !line.Has("--no-space-check");
    options.namePattern = line.Value("--name");
    const std::string folder = line.Value("--download");
    std::string error;
    if ((line.Has("--name") || line.Has("--force")) && !line.Has("--download"))
        return UsageError("--name and --force go with --download DIR");
    if (line.Has("--name") && !CheckNamePattern(options.namePattern, &error)) return UsageError(error);
    if (line.Has("--download") && !MakeFolder(folder)) return kExitFailed;
    CameraSession session(module);
    // List first, so that the new pictures' indices follow the camera's own.
    Listing listing;
    if (const int opened = OpenListing(session, &listing); opened != kExitOk) return opened;

    // Ctrl+C lets the capture in hand finish (it may wait for the camera)
    // and takes no more.
    std::vector<PictureRef> taken;
    bool allTaken = true;
    for (int i = 0; i < count && !Interrupted(); ++i) {
        DCP_CaptureResult result = {};
        const DCP_Status status = module->TakePicture(session.Handle(), &result);
        PictureRecord record = RecordOwner(module.Exports());
        record.Reset(result.record);
        if (status != DCP_OK) {
            session.Report("the camera did not take the picture", status);
            allTaken = false;
            break;
        }
        taken.push_back(PictureRef{result.index, common::Utf8FromAnsi(record->name)});
        if (!IsQuiet()) {
            Out("Took picture %ld:\n", static_cast<long>(result.index));
            PrintPictureRecord(*record.Get(), false);
        }
    }
    // What was taken is downloaded even when a later capture failed.
    bool allSaved = true;
    if (line.Has("--download") && !taken.empty() && !Interrupted()) {
        const ImportReport report = ImportIntoFolder(session, taken, folder, options);
        PrintSaveSummary(report, folder, options);
        allSaved = report.AllDone();
    }
    if (Interrupted()) return kExitInterrupted;
    const bool closed = session.Close();
    return allTaken && allSaved && closed ? kExitOk : kExitFailed;
}
