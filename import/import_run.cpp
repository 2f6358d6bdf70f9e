// The run's own bookkeeping: counting each picture's end, telling the
// observer, and deciding when a failure ends the whole run.
#include <windows.h>

#include <algorithm>

#include "file_names.h"
#include "import_steps.h"
#include "name_pattern.h"
#include "system_errors.h"

namespace {
// Writer threads: each writes and flushes a picture's file beside the
// others, and they rename in the pictures' order (file_writer.h). Under Wine
// on ext4, medians of 5 alternating runs at a load of 1.5 to 5: 170 JPEGs of
// 4 to 16 MB in 6.05 s with 4 writers, 6.25 with 2, 6.94 with 8, against
// 6.26 with one writer and a new block per picture; 1,000 files of 8 KB in
// 2.89 s with 4, 3.01 with 2, 3.32 with 8 (and 12 in flight), against 3.25.
// The JPEGs' pull is then bound by the download, not by the flushes.
constexpr int kWriterThreads = 4;
// Pictures downloaded and not yet ended, and the room of their blocks: the
// memory a run holds beyond the picture on its way, at most 8 + 1 pictures
// and 96 MiB + one block. The blocks are kept for the next pictures
// (picture_buffers.h): at most 9 of them, within 96 MiB and one block more
// with those in flight.
constexpr size_t kMostInFlight = 8;
constexpr uint64_t kMostBytesInFlight = uint64_t{96} << 20;
// A download at least this long (a slow link) makes its file's write, a
// small part of that beside it, worth waiting for before the next
// download: the picture's line then comes at once, not a picture later.
constexpr DWORD kSlowDownloadMs = 200;
}  // namespace

ImportRun::ImportRun(const CameraAccess& camera_, std::string folder_, ImportOptions options_,
                     ImportObserver* observer_, bool verbose_)
    : camera(camera_),
      folder(std::move(folder_)),
      options(std::move(options_)),
      observer(observer_),
      verbose(verbose_),
      buffers(kMostInFlight + 1, kMostBytesInFlight),
      writer(kWriterThreads) {}

void ImportRun::Begin(size_t count) {
    firstRecord.Reset();
    report = ImportReport{};
    report.count = count;
    report.deleteAfter = options.deleteAfter;
    figures = RunFigures{};
    figures.pictures = count;
    started = GetTickCount();
    InterlockedExchange(&stopSeen, 0);
    InterlockedExchange(&writesHalted, 0);
}

ImportReport ImportRun::End() {
    report.seconds = (GetTickCount() - started) / 1000.0;
    static const char* const kNames[kPhases] = {
        "plan (records, names, free space)", "records", "destinations", "download", "write, verify, delete", "counting",
        "writer threads (beside the rest)"};
    std::string profile = "time by phase:";
    for (int i = 0; i < kPhases; ++i)
        profile +=
            std::string(i ? "," : "") + " " + kNames[i] + " " + std::to_string(phases[i] / 1000.0).substr(0, 5) + " s";
    Detail(profile);
    report.interrupted = observer->StopRequested();
    temporaries.RemoveFolder();
    return report;
}

bool ImportRun::ShouldStop() { return StopRequested() || report.stop.stopped; }

bool ImportRun::StopRequested() {
    if (!observer->StopRequested()) return InterlockedCompareExchange(&stopSeen, 0, 0) != 0;
    InterlockedExchange(&stopSeen, 1);
    return true;
}

void ImportRun::Speak(const PictureJob& job) {
    while (!inFlight.empty() && inFlight.front()->event.position < job.event.position) {
        CompletePicture(*this, inFlight.front().get());
        inFlight.pop_front();
    }
}

void ImportRun::DownloadEnded(PictureJob& job, const char* outcome) {
    Speak(job);
    observer->DownloadFinished(job.event, outcome, figures);
}

void ImportRun::Settle(bool all) {
    while (!inFlight.empty()) {
        PictureJob* oldest = inFlight.front().get();
        const bool wait = all || inFlight.size() > kMostInFlight || bytesInFlight > kMostBytesInFlight ||
                          oldest->downloadMs >= kSlowDownloadMs;
        if (!wait && oldest->write && !writer.WaitFor(oldest->write.get(), 0)) return;
        CompletePicture(*this, oldest);
        inFlight.pop_front();
    }
}

void ImportRun::NotReached(PictureJob* job) {
    if (report.stop.stopped && !observer->StopRequested()) ++report.stop.notTried;
    Finish(job);
}

namespace {
void Count(ItemOutcome outcome, ItemTally* tally) {
    if (outcome == ItemOutcome::kSaved) ++tally->saved;
    if (outcome == ItemOutcome::kSkipped) ++tally->skipped;
    if (outcome == ItemOutcome::kFailed) ++tally->failed;
}
}  // namespace

void ImportRun::Finish(PictureJob* job) {
    PictureResult& result = job->result;
    Count(result.picture, &report.pictures);
    Count(result.thumbnail, &report.thumbnails);
    if (result.picture == ItemOutcome::kPlanned) ++report.planned;
    if (result.picture == ItemOutcome::kLeftOut) ++report.leftOut;
    if (result.deleted) ++report.deleted;
    if (result.keptOnCamera) ++report.keptOnCamera;
    // The temporaries go before their folders do.
    job->pictureFile.reset();
    job->thumbnailFile.reset();
    RemoveEmptyFolders(job);
    result.record = job->record.Get();
    ++figures.picturesDone;
    observer->PictureFinished(job->event, result);
    result.record = nullptr;
    // Nothing of the run comes back to a folder after its last picture.
    if (!result.file.empty() && folders.Done(FolderPrefix(result.file), job->event.position)) {
        names.Forget(FolderPrefix(job->event.fileName));
        listing.Forget(FolderPrefix(result.file));
    }
}

void ImportRun::Failure(const PictureJob& job, const std::string& why) {
    Speak(job);
    observer->Notice(&job.event, NoticeKind::kFailure, why);
}

void ImportRun::Note(const PictureJob& job, const std::string& text) {
    Speak(job);
    observer->Notice(&job.event, NoticeKind::kNote, text);
}

void ImportRun::Detail(const std::string& text) {
    if (verbose) observer->Notice(nullptr, NoticeKind::kDetail, text);
}

// A cause that comes from the destination, not the picture: every picture
// after it would read its bytes off the camera (minutes over a slow link)
// only to fail the same way.
bool ImportRun::StopsTheRun(const DestinationFile& file) {
    const bool repeats = FailureRepeats(file);
    if (repeats && !report.stop.stopped) {
        report.stop.stopped = true;
        report.stop.cause = FileErrorCause(file.Error(), file.Path()) + " (" + file.Path() + ")";
    }
    return repeats;
}

bool FailureRepeats(const DestinationFile& file) {
    bool repeats = false;
    switch (file.Error()) {
        case ERROR_DISK_FULL:
        case ERROR_HANDLE_DISK_FULL:
        case ERROR_WRITE_PROTECT:
            repeats = true;
            break;
        case ERROR_PATH_NOT_FOUND:
            // The folder itself has gone, not a part of the name.
            repeats = !PathExists(FolderPrefix(file.Path()).empty() ? "." : FolderPrefix(file.Path()));
            break;
        case ERROR_ACCESS_DENIED:
            // Refused a new file: the folder is not writable. A file that is
            // read-only under --force refuses only itself.
            repeats = file.FailedCreating();
            break;
        default:
            break;
    }
    return repeats;
}

PictureJob::PictureJob(ImportRun& run, const PictureRef& picture, size_t position)
    : record(RecordOwner(*run.camera.exports)) {
    event.position = position;
    event.count = run.report.count;
    event.index = picture.index;
    event.name = picture.name;
    if (run.options.thumbnails) result.thumbnail = ItemOutcome::kNotReached;
}

std::string CheckImportOptions(const ImportOptions& options) {
    std::string error;
    if (!options.namePattern.empty() && !CheckNamePattern(options.namePattern, &error)) return error;
    return "";
}

const char* ItemOutcomeName(ItemOutcome outcome) {
    switch (outcome) {
        case ItemOutcome::kSaved:
            return "saved";
        case ItemOutcome::kSkipped:
            return "skipped";
        case ItemOutcome::kFailed:
            return "failed";
        case ItemOutcome::kPlanned:
            return "planned";
        case ItemOutcome::kLeftOut:
            return "left out";
        case ItemOutcome::kNotAsked:
            return "not asked";
        case ItemOutcome::kNotReached:
            break;
    }
    return "not reached";
}

int ImportReport::NotReached() const {
    const int left = static_cast<int>(count) - pictures.saved - pictures.skipped - pictures.failed - planned - leftOut;
    return std::max(left, 0);
}

bool ImportReport::AllDone() const {
    // A file already there is not known to hold the camera's bytes, so with
    // --delete-after its picture stays, and the camera is not emptied.
    return refused.empty() && !stop.stopped && pictures.failed == 0 && thumbnails.failed == 0 && keptOnCamera == 0 &&
           !(deleteAfter && pictures.skipped > 0);
}
