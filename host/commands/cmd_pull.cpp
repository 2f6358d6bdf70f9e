/*
 * Downloads the camera's pictures into a folder. RunPull turns the command line into
 * ImportOptions, refuses bad values, makes the folder and only then opens the camera. The listing
 * is reduced to PictureRef entries for ImportIntoFolder, whose report gives the summary or JSON
 * document and, with the closing of the session, the exit status.
 */
#include "commands.h"
#include "console_import.h"
#include "interruption.h"
#include "file_time.h"
#include "name_pattern.h"
#include "picture_text.h"
#include "text_encoding.h"

int RunPull(const PluginModule& module, const CommandLine& line) {
    if (line.operands.size() != 1)
        return UsageError(line.operands.empty() ? "pull needs the folder to download into, e.g. 'pull pictures'"
                                                : "pull takes one folder");
    const std::string& folder = line.operands[0];
    ImportOptions options;
    options.force = line.Has("--force");
    options.spaceCheck = !line.Has("--no-space-check");
    options.thumbnails = line.Has("--thumbnails");
    options.deleteAfter = line.Has("--delete-after");
    options.verify = line.Has("--verify");
    options.dryRun = line.Has("--dry-run");
    if (line.Has("--since") && !ParseCameraTime(line.Value("--since"), &options.since))
        return UsageError(
            "--since takes a time on the camera's clock: YYYY-MM-DD, YYYY-MM-DDTHH:MM or "
            "YYYY-MM-DDTHH:MM:SS");
    options.namePattern = line.Value("--name");
    std::string error;
    // Depends on the option being present, not on its text: an empty pattern that was typed is
    // checked too.
    if (line.Has("--name") && !CheckNamePattern(options.namePattern, &error)) return UsageError(error);
    if (error = CheckImportOptions(options); !error.empty()) return UsageError(error);
    // A dry run makes nothing, the folder neither.
    if (!options.dryRun && !MakeFolder(folder)) return kExitFailed;

    CameraSession session(module);
    std::vector<PictureRef> pictures;
    {
        // The camera's listing goes once each picture has its reference:
        // the run reads each record again as it comes to it.
        Listing listing;
        if (const int opened = OpenListing(session, &listing); opened != kExitOk) return opened;
        for (int32_t i = 0; i < listing->count; ++i)
            pictures.push_back(PictureRef{listing->indices[i], common::Utf8FromAnsi(listing->entries[i].name)});
    }

    const bool json = line.Has("--json");
    JsonList entries;
    // The list is passed only for JSON; a null pointer tells the import's observer to collect no
    // entries. It must be filled by this run before it is printed below.
    const ImportReport report = ImportIntoFolder(session, pictures, folder, options, json ? &entries : nullptr);
    if (json)
        entries.PrintAsLastFieldOf(SaveReportJson(report, folder));
    else
        PrintSaveSummary(report, folder, options);
    // Comes after the report, so an interrupted run still tells what it saved.
    if (Interrupted()) return kExitInterrupted;
    // Kept apart from the condition below, so that the session is closed even when some pictures
    // failed.
    const bool closed = session.Close();
    return report.AllDone() && closed ? kExitOk : kExitFailed;
}
