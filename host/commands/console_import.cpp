/*
 * Runs picture imports and shows them on the console. ImportIntoFolder and ImportIntoFile each
 * make a ConsoleObserver, hand it to a PictureImport and run that; the importer calls the observer
 * as it works, and the observer draws bars, prints notices and adds JSON entries. Since one
 * picture's file may still be in writing while the next downloads, the observer holds a current
 * bar and a map of waiting ones, keyed by picture position. PrintSaveSummary and SaveReportJson
 * turn the finished report into the closing text or the JSON document.
 */
#include "console_import.h"

#include <windows.h>

#include <map>
#include <memory>

#include "console_output.h"
#include "file_names.h"
#include "interruption.h"
#include "name_pattern.h"
#include "output_level.h"
#include "progress_bar.h"
#include "progress_line.h"
#include "shown_names.h"
#include "simulated_camera.h"
#include "system_errors.h"
#include "text_encoding.h"

namespace {

// What the importer tells, as the console shows it.
class ConsoleObserver : public ImportObserver {
public:
    // `intoFile`: one picture into a named file (get N FILE): no "[i/n]"
    // labels, failures as "tessaly-host: WHY".
    ConsoleObserver(bool intoFile, bool dryRun, JsonList* entries)
        : intoFile_(intoFile), dryRun_(dryRun), entries_(entries) {}

    bool StopRequested() override { return Interrupted(); }

    // The importer writes a picture's file while the next one downloads, so
    // a picture's download ends (its final line) after the next has begun:
    // its bar waits, undrawn, for that end.
    void DownloadStarted(const PictureEvent& picture, const RunFigures&) override {
        // When picture 4 starts while picture 3's file is still being written, 3's bar moves to
        // waiting_[3] and 4's becomes bar_. The move has to come before the reset, which would
        // destroy the old bar, and before barPosition_ changes, since that is its key.
        if (bar_) waiting_[barPosition_] = std::move(bar_);
        bar_.reset(new ProgressBar(Prefix(picture), BarName(picture), picture.size));
        barPosition_ = picture.position;
    }
    // On a console the line leads with the whole run: "[12/321]
    // 1.2/1.7 GiB  3.1 MiB/s  9:40 left | NAME [###..] 40%".
    void DownloadProgress(const PictureEvent& picture, uint64_t bytesDone, const RunFigures& run) override {
        if (!bar_) return;
        // A single file has no run to speak of, and a total of 0 bytes gives nothing to measure
        // the run against, so the bar then shows the picture alone.
        if (intoFile_ || run.bytesTotal == 0) return bar_->Show(bytesDone);
        ProgressFigures figures;
        figures.done = run.bytesDone;
        figures.total = run.bytesTotal;
        figures.elapsedMs = run.elapsedMs;
        bar_->Show(bytesDone, Prefix(picture) + RenderRunFigures(figures) + " | ");
    }
    void DownloadFinished(const PictureEvent& picture, const char* outcome, const RunFigures&) override {
        // Two cases: the picture that ended still owns the current bar, or a later one has taken
        // it over and this one's bar is in waiting_.
        if (bar_ && barPosition_ == picture.position) {
            // The name is taken afresh, as this event may carry a file name that the starting
            // event lacked.
            bar_->Rename(BarName(picture));
            bar_->Finish(outcome);
            bar_.reset();
            return;
        }
        const auto waiting = waiting_.find(picture.position);
        // No bar was kept for this picture, so there is no line to finish.
        if (waiting == waiting_.end()) return;
        // Takes the running download's bar off its line first, so that the finished picture's line
        // does not mix with it.
        if (bar_) bar_->Clear();
        waiting->second->Rename(BarName(picture));
        waiting->second->Finish(outcome);
        waiting_.erase(waiting);
    }
    void PictureFinished(const PictureEvent& picture, const PictureResult& result) override;
    void Notice(const PictureEvent* picture, NoticeKind kind, const std::string& text) override;

private:
    // Picture 12 of 321 gives "[12/321] ", with the blank included, so callers put the name
    // straight after it.
    std::string Prefix(const PictureEvent& picture) const {
        if (intoFile_) return "";
        return "[" + std::to_string(picture.position) + "/" + std::to_string(picture.count) + "] ";
    }
    // Prefers the planned file name to the camera's name, except for a single file, where the user
    // chose the path and the camera's name is shown, or "picture" if it has none.
    std::string BarName(const PictureEvent& picture) const {
        if (intoFile_) return picture.name.empty() ? "picture" : ShownName(picture.name);
        if (picture.fileName.empty()) return ShownName(picture.name);
        // A planned name's backslashes are its folders (a name itself has
        // none), shown as they are.
        std::string shown;
        // Each part goes through ShownName by itself and the backslashes are put back between
        // them: the parts "2001" and "a.jpg" give "2001\a.jpg".
        for (const std::string& part : SplitPath(picture.fileName))
            shown += (shown.empty() ? "" : "\\") + ShownName(part);
        return shown;
    }

    bool intoFile_, dryRun_;
    // Borrowed from the caller, who must keep it alive through the run. Null means that no JSON is
    // wanted, and a dry run's plan is then printed as text.
    JsonList* entries_;
    std::unique_ptr<ProgressBar> bar_;  // the download in hand; the camera library's thread draws it too
    // The position bar_ belongs to. It keeps its old value once bar_ is empty, so it counts only
    // together with a test of bar_.
    size_t barPosition_ = 0;
    std::map<size_t, std::unique_ptr<ProgressBar>> waiting_;  // downloaded, their files still being written
};

void ConsoleObserver::PictureFinished(const PictureEvent& picture, const PictureResult& result) {
    // A picture whose download came to no end (the run stopped before its
    // file was written) leaves no line.
    waiting_.erase(picture.position);
    if (bar_ && barPosition_ == picture.position) bar_.reset();
    // A dry run's plan is what was asked for: on stdout, also with -q.
    if (dryRun_ && entries_ == nullptr && result.picture == ItemOutcome::kPlanned)
        Out("%s%s -> %s\n", Prefix(picture).c_str(), ShownName(picture.name).c_str(), result.file.c_str());
    if (dryRun_ && entries_ == nullptr && result.picture == ItemOutcome::kSkipped)
        Out("%s%s: the same picture is already there as %s; would be skipped\n", Prefix(picture).c_str(),
            ShownName(picture.name).c_str(), result.file.c_str());
    // The rest builds the JSON entry. It holds picture.name as it is, where the text lines above
    // pass it through ShownName.
    if (entries_ == nullptr) return;
    Json entry = {{"index", picture.index},
                  {"name", picture.name},
                  {"status", ItemOutcomeName(result.picture)},
                  {"deleted", result.deleted}};
    // "file" and "error" are left out when empty, so a reader must test for the key and not for an
    // empty string.
    if (!result.file.empty()) entry["file"] = result.file;
    if (!result.error.empty()) entry["error"] = result.error;
    // Without a record the entry has neither the attributes nor the two file time fields.
    if (result.record != nullptr) {
        AddRecordFields(*result.record, &entry);
        // The files' time, UTC: the camera's reading as this computer's
        // local time, or the download's when the camera gave none.
        const Json utc = JsonTime(result.fileTime);
        // The "Z" that marks UTC is added to a string only; any other value from JsonTime passes
        // unchanged, as get<std::string>() needs a string.
        entry["fileTime"] = utc.is_string() ? Json(utc.get<std::string>() + "Z") : utc;
        entry["fileTimeFromCamera"] = result.timeFromCamera;
    }
    entries_->Add(entry);
}

// Sorts by kind: details go to the verbose output, notes to stderr unless the tool is quiet, and
// the rest to stderr in any case.
void ConsoleObserver::Notice(const PictureEvent* picture, NoticeKind kind, const std::string& text) {
    if (kind == NoticeKind::kDetail) {
        VerboseLine("%s", text.c_str());
        return;
    }
    if (kind == NoticeKind::kNote && IsQuiet()) return;
    // Comes after the early returns, so a notice that is not shown here leaves the bar alone.
    if (bar_) bar_->Clear();
    // A notice about the whole run has no picture to name, and a single file needs no label, so
    // both get the tool's own prefix.
    if (picture == nullptr || intoFile_) {
        Err("tessaly-host: %s\n", text.c_str());
    } else {
        Err("%s%s: %s\n", Prefix(*picture).c_str(), BarName(*picture).c_str(), text.c_str());
    }
    if (kind == NoticeKind::kFailure) PrintSimulatorMessages("  ");
}

// Before anything was read: the run's figures, and the way round.
void SayRefusal(const ImportReport& report) {
    if (report.refused.empty()) return;
    Err("tessaly-host: %s; --no-space-check tries anyway\n", report.refused.c_str());
}

}  // namespace

bool MakeFolder(const std::string& folder) {
    // The result is the reason for failure, so an empty string is success.
    const std::string why = PrepareFolder(folder);
    if (why.empty()) return true;
    Err("tessaly-host: %s\n", why.c_str());
    return false;
}

ImportReport ImportIntoFolder(const CameraSession& session, const std::vector<PictureRef>& pictures,
                              const std::string& folder, const ImportOptions& options, JsonList* entries) {
    // The importer works through a pointer to the observer, so the observer is declared first and
    // outlives it.
    ConsoleObserver observer(false, options.dryRun, entries);
    PictureImport import(session.Access(), folder, options, &observer, IsVerbose());
    const ImportReport report = import.Run(pictures);
    SayRefusal(report);
    return report;
}

ImportReport ImportIntoFile(const CameraSession& session, const PictureRef& picture, const std::string& path,
                            const ImportOptions& options) {
    ConsoleObserver observer(true, false, nullptr);
    // The folder is empty because RunToFile is given the full destination path instead.
    PictureImport import(session.Access(), "", options, &observer, IsVerbose());
    const ImportReport report = import.RunToFile(picture, path);
    SayRefusal(report);
    return report;
}

void PrintSaveSummary(const ImportReport& report, const std::string& folder, const ImportOptions& options) {
    // A run that did not start said why on stderr.
    if (IsQuiet() || !report.refused.empty()) return;
    if (options.dryRun) {
        // The noun follows the total, not the number before it: "1 of 4 pictures", but "0 of 1
        // picture".
        Out("Dry run: %d of %zu %s would be saved to %s (%s)", report.planned, report.count,
            report.count == 1 ? "picture" : "pictures", folder.c_str(), FormatBytes(report.bytesPlanned).c_str());
        if (report.pictures.skipped) Out(", %d skipped (already there)", report.pictures.skipped);
        if (report.leftOut) Out(", %d left out (before --since)", report.leftOut);
        Out("; nothing was read or written.\n");
        return;
    }
    // NotReached() also counts the pictures not tried after a stop, which have their own clause
    // below. With 5 not reached and 3 not tried, 2 are told as interrupted and 3 as not tried, so
    // none is told twice.
    const int notReached = report.NotReached() - report.stop.notTried;
    Out("%d of %zu %s saved to %s (%s in %.1f s)", report.pictures.saved, report.count,
        report.count == 1 ? "picture" : "pictures", folder.c_str(), FormatBytes(report.bytes).c_str(), report.seconds);
    // The optional clauses extend one line, and a count of zero leaves its clause out; the full
    // stop and line end come last, after all of them.
    if (report.deleted) Out(", %d deleted from the camera", report.deleted);
    if (report.keptOnCamera) Out(", %d kept on the camera", report.keptOnCamera);
    if (report.pictures.skipped)
        Out(", %d skipped (already there%s)", report.pictures.skipped,
            report.deleteAfter ? "; left on the camera" : "");
    if (report.pictures.failed)
        Out(", %d failed%s", report.pictures.failed, report.deleteAfter ? " (left on the camera)" : "");
    if (report.leftOut) Out(", %d left out (before --since)", report.leftOut);
    if (notReached > 0) Out(", %d not saved (interrupted)", notReached);
    if (report.stop.stopped)
        Out("; stopped, since %s: %d %s not tried", report.stop.cause.c_str(), report.stop.notTried,
            report.stop.notTried == 1 ? "picture" : "pictures");
    Out(".\n");
    // Printed whenever thumbnails were asked for, even with all three counts at zero.
    if (options.thumbnails)
        Out("Thumbnails: %d saved, %d skipped (already there), %d failed.\n", report.thumbnails.saved,
            report.thumbnails.skipped, report.thumbnails.failed);
}

Json SaveReportJson(const ImportReport& report, const std::string& folder) {
    // Unlike the text summary, this keeps counts of zero, and "notReached" is the full number,
    // with the pictures not tried after a stop included. "stopped" and "refused" are null when the
    // run neither stopped early nor was turned down.
    return Json{{"folder", folder},
                {"count", report.count},
                {"saved", report.pictures.saved},
                {"skipped", report.pictures.skipped},
                {"failed", report.pictures.failed},
                {"notReached", report.NotReached()},
                {"planned", report.planned},
                {"leftOut", report.leftOut},
                {"deleted", report.deleted},
                {"keptOnCamera", report.keptOnCamera},
                {"thumbnails",
                 {{"saved", report.thumbnails.saved},
                  {"skipped", report.thumbnails.skipped},
                  {"failed", report.thumbnails.failed}}},
                {"stopped", report.stop.stopped ? Json{{"cause", report.stop.cause}, {"notTried", report.stop.notTried}}
                                                : Json(nullptr)},
                {"refused", report.refused.empty() ? Json(nullptr) : Json(report.refused)},
                {"bytes", report.bytes},
                {"seconds", report.seconds},
                {"pictures", Json::array()}};
}
