// The steps one picture goes through, each ending in a StepOutcome, and the
// two orders they run in (into a folder, into one named file).
#include <windows.h>

#include "file_names.h"
#include "import_steps.h"
#include "name_pattern.h"
#include "picture_download.h"
#include "system_errors.h"
#include "system_paths.h"
#include "text_encoding.h"
#include "camera_blocks.h"
#include "file_time.h"
#include "files_in_place.h"

namespace {
// Numbered names a picture tries before it gives up.
constexpr int kMaxNumber = 100000;

// Asked by a file's writes, on the writer thread too: the stop the run's
// thread has seen, never the observer itself.
std::function<bool()> StopCheck(ImportRun& run) {
    return [&run] { return InterlockedCompareExchange(&run.stopSeen, 0, 0) != 0; };
}

// Leftover temporaries go the first time a run writes into a folder.
void CleanFolderOnce(ImportRun& run, const std::string& file) {
    const std::string prefix = FolderPrefix(file);
    const std::string folder = prefix.empty() ? "." : prefix;
    if (!run.folders.FirstWrite(prefix)) return;
    const int removed = RemoveLeftoverTemporaries(folder);
    if (removed > 0)
        run.Detail("removed " + std::to_string(removed) + " temporary file(s) left in " + folder +
                   " by a run that was ended outright");
}

StepOutcome FailItem(ImportRun& run, PictureJob* job, ItemOutcome* item, const std::string& why) {
    run.Failure(*job, why);
    *item = ItemOutcome::kFailed;
    job->result.error = why;
    return StepOutcome::kFailed;
}

// The downloaded bytes so far, to the observer with the run's figures.
class RunSink : public DownloadSink {
public:
    RunSink(ImportRun& run, PictureJob* job) : run_(run), job_(job), figures_(run.figures) {}
    bool Progress(uint64_t bytesDone) override {
        figures_.bytesDone = run_.figures.bytesDone + bytesDone;
        figures_.elapsedMs = GetTickCount() - run_.firstDownload;
        run_.observer->DownloadProgress(job_->event, bytesDone, figures_);
        return run_.StopRequested();
    }

private:
    ImportRun& run_;
    PictureJob* job_;
    RunFigures figures_;
};

// A file that Prepare did not take: skipped when there, failed otherwise.
StepOutcome RefusedDestination(ImportRun& run, PictureJob* job, DestinationFile::Outcome prepared,
                               const DestinationFile& file, ItemOutcome* item, const char* what,
                               const std::string& why) {
    if (prepared == DestinationFile::Outcome::kExists) {
        run.Note(*job, std::string(what) + " exists, skipped (use --force to replace)");
        *item = ItemOutcome::kSkipped;
        return StepOutcome::kSkipped;
    }
    FailItem(run, job, item, why);
    return run.StopsTheRun(file) ? StepOutcome::kRunStopped : StepOutcome::kFailed;
}

}  // namespace

bool RecordWithThumbnail(const ImportRun& run) { return run.options.thumbnails && !run.options.dryRun; }

StepOutcome ReadRecordStep(ImportRun& run, PictureJob* job, bool withThumbnail) {
    std::string what;
    DCP_Status status = DCP_OK;
    const bool planned = job->event.position == 1 && run.firstRecord;
    if (planned) {
        job->record = std::move(run.firstRecord);
        job->thumbnailStatus = run.firstThumbnailStatus;
    } else {
        status =
            ReadPictureRecord(run.camera, job->event.index, withThumbnail, &job->record, &job->thumbnailStatus, &what);
    }
    if (run.StopRequested()) return StepOutcome::kInterrupted;
    if (status != DCP_OK) {
        const std::string why = what + ": " + run.camera.Message(status);
        run.Failure(*job, why);
        job->result.error = why;
        if (job->result.picture == ItemOutcome::kNotReached) job->result.picture = ItemOutcome::kFailed;
        if (job->result.thumbnail == ItemOutcome::kNotReached) job->result.thumbnail = ItemOutcome::kFailed;
        return StepOutcome::kFailed;
    }
    job->recordRead = true;
    job->event.size = job->record->size;
    ReadTime(job);
    run.Detail("DCP_GetFileInfo " + std::to_string(job->event.index) + ": " + std::to_string(job->record->size) +
               (planned ? " bytes (read while planning)" : " bytes"));
    return StepOutcome::kDone;
}

void ReadTime(PictureJob* job) {
    PictureResult& result = job->result;
    result.timeFromCamera = CameraTimeToFileTime(job->record->time, &result.fileTime);
    if (!result.timeFromCamera) GetSystemTimeAsFileTime(&result.fileTime);
}

StepOutcome PlanNameStep(ImportRun& run, PictureJob* job) {
    // The record comes first: its size and time tell whether a file in
    // place is this picture, and a pattern takes its time.
    const StepOutcome read = ReadRecordStep(run, job, RecordWithThumbnail(run));
    if (read != StepOutcome::kDone) return read;
    if (LeftOut(run, *job)) {
        job->result.picture = ItemOutcome::kLeftOut;
        job->result.thumbnail = ItemOutcome::kNotAsked;
        return StepOutcome::kSkipped;
    }
    PlanBaseName(run, job);
    return StepOutcome::kDone;
}

bool LeftOut(const ImportRun& run, const PictureJob& job) {
    const FILETIME& since = run.options.since;
    if (since.dwLowDateTime == 0 && since.dwHighDateTime == 0) return false;
    const FILETIME& taken = job.record->time;
    if (taken.dwLowDateTime == 0 && taken.dwHighDateTime == 0) return true;
    return Earlier(taken, since);
}

// A dry run: the file each picture would get, or why it would be skipped;
// nothing is made and no picture data is read.
StepOutcome DryRunStep(ImportRun& run, PictureJob* job) {
    if (SettlePictureName(run, job, &run.names) == InPlace::kSamePicture) {
        job->result.picture = ItemOutcome::kSkipped;
        return StepOutcome::kSkipped;
    }
    job->result.picture = ItemOutcome::kPlanned;
    if (!job->sameSizeFiles.empty())
        run.Note(*job, "a file of its size is there with another time: its bytes will tell");
    return StepOutcome::kDone;
}

void PlanBaseName(ImportRun& run, PictureJob* job) {
    const PictureEvent& event = job->event;
    const std::string fallback = "picture-" + std::to_string(event.index);
    if (run.options.namePattern.empty()) {
        job->baseName = SafeFileName(event.name, fallback);
        return;
    }
    // Each part on its own: what a code yields (a camera's name with a
    // slash in it) never makes a folder.
    const PictureFacts facts{event.name, job->record->time, event.index};
    const std::vector<std::string> parts = SplitPath(run.options.namePattern);
    job->baseName.clear();
    for (size_t i = 0; i < parts.size(); ++i) {
        const bool last = i + 1 == parts.size();
        job->baseName += SafeFileName(ExpandNamePattern(parts[i], facts), last ? fallback : "_");
        if (!last) job->baseName += "\\";
    }
}

InPlace SettlePictureName(ImportRun& run, PictureJob* job, UniqueNames* names) {
    const FILETIME* time = job->result.timeFromCamera ? &job->result.fileTime : nullptr;
    for (int n = job->nextNumber; n < kMaxNumber; ++n) {
        const std::string name = n == 1 ? job->baseName : NumberedName(job->baseName, n);
        if (names != nullptr && names->Taken(name)) continue;
        const std::string path = JoinPath(run.folder, name);
        // --force writes over the planned name; a folder there is Prepare's to report.
        InPlace found =
            run.options.force ? InPlace::kFree : ExamineInPlace(run.listing.Find(path), job->record->size, time);
        if (found == InPlace::kFolder && n == 1) found = InPlace::kFree;
        if (found == InPlace::kSamePicture && run.options.verify) found = InPlace::kSameSize;
        if (found == InPlace::kSameSize) job->sameSizeFiles.push_back(path);
        if (found != InPlace::kFree && found != InPlace::kSamePicture) continue;
        if (names != nullptr) names->TryClaim(name);
        job->nextNumber = n + 1;
        job->event.fileName = name;
        job->event.file = job->result.file = path;
        return found;
    }
    return InPlace::kOther;
}

bool MakeFoldersOf(ImportRun& run, PictureJob* job) {
    std::string folder = run.folder;
    const std::vector<std::string> parts = SplitPath(job->event.fileName);
    for (size_t i = 0; i + 1 < parts.size(); ++i) {
        folder = JoinPath(folder, parts[i]);
        std::string tooLong;
        const std::wstring wide = SystemPath(folder, &tooLong);
        const DWORD attributes = tooLong.empty() ? GetFileAttributesW(wide.c_str()) : INVALID_FILE_ATTRIBUTES;
        if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY)) continue;
        if (attributes == INVALID_FILE_ATTRIBUTES && tooLong.empty() && CreateDirectoryW(wide.c_str(), nullptr)) {
            job->madeFolders.push_back(wide);
            continue;
        }
        const std::string cause = attributes != INVALID_FILE_ATTRIBUTES ? "a file has its name"
                                  : !tooLong.empty()                    ? tooLong
                                                                        : FileErrorCause(GetLastError(), folder);
        FailItem(run, job, &job->result.picture, "cannot create the folder " + folder + ": " + cause);
        if (job->result.thumbnail == ItemOutcome::kNotReached) job->result.thumbnail = ItemOutcome::kFailed;
        return false;
    }
    return true;
}

void RemoveEmptyFolders(PictureJob* job) {
    if (job->result.picture == ItemOutcome::kSaved || job->result.thumbnail == ItemOutcome::kSaved) return;
    // Innermost first; a folder that holds anything stays.
    for (auto folder = job->madeFolders.rbegin(); folder != job->madeFolders.rend(); ++folder)
        RemoveDirectoryW(folder->c_str());
}

StepOutcome CheckDestinationStep(ImportRun& run, PictureJob* job) {
    // Each file is its own item: a picture already there may still lack its
    // thumbnail, and a thumbnail that fails leaves its picture be.
    if (SettlePictureName(run, job, &run.names) == InPlace::kSamePicture) {
        run.Note(*job, "the same picture is already there, skipped");
        job->result.picture = ItemOutcome::kSkipped;
    } else if (!MakeFoldersOf(run, job)) {
        return StepOutcome::kFailed;
    } else {
        CleanFolderOnce(run, job->result.file);
        std::string why;
        job->pictureFile.reset(new DestinationFile(job->result.file, &run.temporaries, StopCheck(run), &run.listing));
        const DestinationFile::Outcome prepared = job->pictureFile->Prepare(run.options.force, &why);
        job->wantPicture = prepared == DestinationFile::Outcome::kDone;
        if (!job->wantPicture && RefusedDestination(run, job, prepared, *job->pictureFile, &job->result.picture,
                                                    "the picture", why) == StepOutcome::kRunStopped)
            return StepOutcome::kRunStopped;
    }
    if (run.options.thumbnails) {
        // A picture and a thumbnail that want one name: the later gets the
        // next free one.
        job->result.thumbnailFile = JoinPath(run.folder, run.names.Claim(job->event.fileName + ".thumb.bmp"));
        job->thumbnailFile.reset(
            new DestinationFile(job->result.thumbnailFile, &run.temporaries, StopCheck(run), &run.listing));
        std::string why;
        const DestinationFile::Outcome prepared = job->thumbnailFile->Prepare(run.options.force, &why);
        job->wantThumbnail = prepared == DestinationFile::Outcome::kDone;
        if (!job->wantThumbnail && RefusedDestination(run, job, prepared, *job->thumbnailFile, &job->result.thumbnail,
                                                      "the thumbnail", why) == StepOutcome::kRunStopped)
            return StepOutcome::kRunStopped;
    }
    return job->wantPicture || job->wantThumbnail ? StepOutcome::kDone : StepOutcome::kSkipped;
}

StepOutcome DownloadStep(ImportRun& run, PictureJob* job) {
    if (!run.downloading) {
        run.downloading = true;
        run.firstDownload = GetTickCount();
    }
    run.observer->DownloadStarted(job->event, run.figures);
    RunSink sink(run, job);
    std::string what;
    const DWORD started = GetTickCount();
    DCP_Status read = DCP_ERROR;
    if (!run.buffers.Take(job->record->size, &job->data))
        what = NoMemoryForPicture(job->record->size);
    else
        read = DownloadPictureInto(run.camera, job->event.index, job->record->size, &sink, job->data.Data(), &what,
                                   &job->event.progressReports);
    job->downloadMs = GetTickCount() - started;
    if (read != DCP_OK || run.StopRequested()) run.buffers.Give(&job->data);
    if (run.StopRequested()) {
        run.DownloadEnded(*job, "interrupted");
        return StepOutcome::kInterrupted;
    }
    if (read != DCP_OK) {
        run.DownloadEnded(*job, "failed");
        return FailItem(run, job, &job->result.picture, what);
    }
    // Counted as the camera delivers, not as the writer catches up.
    run.figures.bytesDone += job->data.Size();
    run.Detail("DCP_GetFile " + std::to_string(job->event.index) + ": " + std::to_string(job->data.Size()) + " bytes");
    return StepOutcome::kDone;
}

namespace {

StepOutcome SkipAsInPlace(ImportRun& run, PictureJob* job, const std::string& path, const char* outcome) {
    // Its lines name the file that holds it, not the free name tried after.
    const std::string inFolder = JoinPath(run.folder, "");
    if (path.compare(0, inFolder.size(), inFolder) == 0) job->event.fileName = path.substr(inFolder.size());
    run.DownloadEnded(*job, outcome);
    run.Note(*job, "the same picture is already there as " + path + ", skipped");
    job->result.picture = ItemOutcome::kSkipped;
    job->result.file = path;
    job->pictureFile->Discard();
    run.buffers.Give(&job->data);
    return StepOutcome::kSkipped;
}

// The writer found the settled name taken: another run saved a file there
// meanwhile. That one stays and this picture takes the next free name (here,
// on the run's thread, which owns the names), unless the file is this very
// picture (kExists).
DestinationFile::Outcome CommitUnderFreeName(ImportRun& run, PictureJob* job, std::string* why) {
    DestinationFile& file = *job->pictureFile;
    DestinationFile::Outcome written = DestinationFile::Outcome::kExists;
    while (written == DestinationFile::Outcome::kExists &&
           !FileHolds(file.Path(), job->data.Data(), job->data.Size(), nullptr, &run.readBack)) {
        // A file named by the user is not renamed.
        if (job->baseName.empty()) return DestinationFile::Outcome::kFailed;
        if (SettlePictureName(run, job, &run.names) != InPlace::kFree) return DestinationFile::Outcome::kExists;
        file.Retarget(job->result.file);
        written = file.Commit(why);
    }
    return written;
}

// Waits for the writer, minding a stop request meanwhile: a long write sees
// it at its next chunk.
void AwaitWrite(ImportRun& run, PictureJob* job) {
    while (!run.writer.WaitFor(job->write.get(), 50)) run.StopRequested();
    run.bytesInFlight -= job->data.Capacity();
    run.phases[ImportRun::kWriter] += job->write->milliseconds;
}

// The file read back through a handle of its own and compared with what the
// camera delivered; a file that differs goes, and its picture stays.
StepOutcome VerifyStep(ImportRun& run, PictureJob* job) {
    std::string why;
    const std::string& path = job->result.file;
    if (FileHolds(path, job->data.Data(), job->data.Size(), &why, &run.readBack)) {
        job->result.verified = true;
        run.Detail("read back " + path + ": the bytes the camera delivered");
        return StepOutcome::kDone;
    }
    DeleteFileW(SystemPath(path).c_str());
    run.report.bytes -= job->data.Size();
    if (why.empty()) why = path + " does not read back as the camera delivered it";
    return FailItem(run, job, &job->result.picture, why + "; removed, the picture stays on the camera");
}

}  // namespace

void PictureWrite::Write() {
    const DWORD started = GetTickCount();
    // Set only by an earlier picture's Publish: this one's turn is later.
    if (InterlockedCompareExchange(halted, 0, 0) != 0) return;
    outcome = file->Write(data->Data(), data->Size(), &why);
    if (outcome == DestinationFile::Outcome::kDone) outcome = file->Flush(&why);
    milliseconds = GetTickCount() - started;
}

void PictureWrite::Publish() {
    const DWORD started = GetTickCount();
    // An earlier picture's failure would come again for this one: its file
    // does not come out even when it is written whole, so that the pictures
    // saved are those before that failure, whichever writer was quicker.
    if (InterlockedCompareExchange(halted, 0, 0) != 0) {
        file->Discard();
        return;
    }
    ran = true;
    if (outcome == DestinationFile::Outcome::kDone) outcome = file->Publish(&why);
    if (outcome == DestinationFile::Outcome::kFailed && FailureRepeats(*file)) InterlockedExchange(halted, 1);
    milliseconds += GetTickCount() - started;
}

StepOutcome HandOverStep(ImportRun& run, PictureJob* job) {
    for (const std::string& other : job->sameSizeFiles)
        if (FileHolds(other, job->data.Data(), job->data.Size(), nullptr, &run.readBack))
            return SkipAsInPlace(run, job, other, "skipped, already there");
    job->pictureFile->SetTime(job->result.fileTime);
    job->write.reset(new PictureWrite);
    job->write->file = job->pictureFile.get();
    job->write->data = &job->data;
    job->write->halted = &run.writesHalted;
    run.bytesInFlight += job->data.Capacity();
    run.writer.Submit(job->write.get());
    return StepOutcome::kDone;
}

StepOutcome WrittenStep(ImportRun& run, PictureJob* job) {
    DestinationFile& file = *job->pictureFile;
    std::string why = job->write->why;
    DestinationFile::Outcome written = job->write->outcome;
    if (written == DestinationFile::Outcome::kExists) written = CommitUnderFreeName(run, job, &why);
    const uint64_t size = job->data.Size();
    StepOutcome step = StepOutcome::kDone;
    switch (written) {
        case DestinationFile::Outcome::kDone:
            run.report.bytes += size;
            job->result.bytes = size;
            job->result.picture = ItemOutcome::kSaved;
            run.Detail("wrote " + file.Path() + ": " + std::to_string(size) + " bytes");
            run.observer->FileSaved(job->event, file.Path());
            if (run.options.verify || run.options.deleteAfter) step = VerifyStep(run, job);
            run.DownloadEnded(*job, step == StepOutcome::kDone ? "done" : "failed");
            if (step == StepOutcome::kDone && !job->result.timeFromCamera)
                run.Note(*job, "the camera gave no time: the file keeps the time of the download");
            break;
        case DestinationFile::Outcome::kExists:
            return SkipAsInPlace(run, job, file.Path(), "skipped, another run saved it");
        case DestinationFile::Outcome::kInterrupted:
            run.DownloadEnded(*job, "interrupted");
            step = StepOutcome::kInterrupted;
            break;
        case DestinationFile::Outcome::kFailed:
            run.DownloadEnded(*job, "failed");
            FailItem(run, job, &job->result.picture, why);
            step = run.StopsTheRun(file) ? StepOutcome::kRunStopped : StepOutcome::kFailed;
            break;
    }
    // Nothing per picture outlives its step: the bytes' block goes back for
    // a later picture once on disk.
    run.buffers.Give(&job->data);
    return step;
}

StepOutcome WriteThumbnailStep(ImportRun& run, PictureJob* job) {
    ItemOutcome* item = &job->result.thumbnail;
    if (job->thumbnailStatus != DCP_OK)
        return FailItem(run, job, item, "cannot read the thumbnail: " + run.camera.Message(job->thumbnailStatus));
    std::string unusable;
    const size_t length = ThumbnailLength(job->record->thumbnail, &unusable);
    if (length == 0) return FailItem(run, job, item, unusable + "; not saved");
    DestinationFile& file = *job->thumbnailFile;
    file.SetTime(job->result.fileTime);
    std::string why;
    DestinationFile::Outcome written = file.Write(job->record->thumbnail, length, &why);
    if (written == DestinationFile::Outcome::kDone) written = file.Commit(&why);
    switch (written) {
        case DestinationFile::Outcome::kDone:
            *item = ItemOutcome::kSaved;
            return StepOutcome::kDone;
        case DestinationFile::Outcome::kExists:
            return RefusedDestination(run, job, written, file, item, "the thumbnail", why);
        case DestinationFile::Outcome::kInterrupted:
            return StepOutcome::kInterrupted;
        case DestinationFile::Outcome::kFailed:
            break;
    }
    FailItem(run, job, item, why);
    return run.StopsTheRun(file) ? StepOutcome::kRunStopped : StepOutcome::kFailed;
}

StepOutcome DeleteStep(ImportRun& run, PictureJob* job) {
    // The camera's copy goes only when this run saved the picture whole
    // under its own name, with the size the camera reported, read it back
    // identical, and every file asked for came out.
    PictureResult& result = job->result;
    if (!run.options.deleteAfter || result.picture != ItemOutcome::kSaved) return StepOutcome::kSkipped;
    const long long onDisk = FileSize(job->pictureFile->Path());
    DCP_Status deleted = DCP_ERROR;
    std::string why;
    if (job->wantThumbnail && result.thumbnail != ItemOutcome::kSaved && result.thumbnail != ItemOutcome::kSkipped) {
        why = "kept on the camera, since its thumbnail was not saved";
    } else if (onDisk != static_cast<long long>(job->record->size)) {
        why = "kept on the camera: " + job->pictureFile->Path() + " holds " + std::to_string(onDisk) +
              " bytes where the camera reported " + std::to_string(job->record->size);
    } else if ((deleted = run.camera.exports->DeleteFile(run.camera.connection, job->event.index)) != DCP_OK) {
        why = "saved, but cannot delete picture " + std::to_string(job->event.index) +
              " from the camera: " + run.camera.Message(deleted);
    }
    if (!why.empty()) {
        run.Failure(*job, why);
        result.keptOnCamera = true;
        return StepOutcome::kFailed;
    }
    result.deleted = true;
    run.Detail("DCP_DeleteFile " + std::to_string(job->event.index) + ": deleted from the camera");
    return StepOutcome::kDone;
}

StepOutcome WritePictureStep(ImportRun& run, PictureJob* job) {
    const StepOutcome handed = HandOverStep(run, job);
    if (handed != StepOutcome::kDone) return handed;
    AwaitWrite(run, job);
    return WrittenStep(run, job);
}

void ImportPicture(ImportRun& run, PictureJob* job) {
    PhaseClock clock(run.phases);
    StepOutcome step = PlanNameStep(run, job);
    clock.Lap(ImportRun::kRecords);
    if (step == StepOutcome::kDone && run.options.dryRun) {
        DryRunStep(run, job);
        step = StepOutcome::kSkipped;
    }
    if (step == StepOutcome::kDone) step = CheckDestinationStep(run, job);
    clock.Lap(ImportRun::kDestinations);
    // A picture that fails leaves its thumbnail to be tried, and the other
    // way round; only a stop ends the picture early.
    if (step == StepOutcome::kDone && job->wantPicture) {
        StepOutcome picture = DownloadStep(run, job);
        clock.Lap(ImportRun::kDownload);
        if (picture == StepOutcome::kDone) picture = HandOverStep(run, job);
        clock.Lap(ImportRun::kWrite);
        if (picture == StepOutcome::kInterrupted || picture == StepOutcome::kRunStopped) step = picture;
    }
    job->step = step;
}

void CompletePicture(ImportRun& run, PictureJob* job) {
    PhaseClock clock(run.phases);
    StepOutcome step = job->step;
    if (job->write) {
        AwaitWrite(run, job);
        clock.Lap(ImportRun::kWrite);
        // An earlier picture's failure stopped the run before this one's
        // turn: it was not tried.
        if (!job->write->ran) {
            run.buffers.Give(&job->data);
            run.NotReached(job);
            return;
        }
        const StepOutcome picture = WrittenStep(run, job);
        if (picture == StepOutcome::kInterrupted || picture == StepOutcome::kRunStopped) step = picture;
    }
    if (step == StepOutcome::kDone && job->wantThumbnail) {
        const StepOutcome thumbnail = WriteThumbnailStep(run, job);
        if (thumbnail == StepOutcome::kInterrupted || thumbnail == StepOutcome::kRunStopped) step = thumbnail;
    }
    if (step == StepOutcome::kDone) DeleteStep(run, job);
    clock.Lap(ImportRun::kWrite);
    run.Finish(job);
    clock.Lap(ImportRun::kFinish);
}

void ImportPictureToFile(ImportRun& run, const std::string& path, PictureJob* job) {
    job->event.fileName = LastPathPart(path);
    job->event.file = path;
    job->result.file = path;
    // Before the camera is asked for anything: a destination that cannot be
    // written is not found out after the whole picture has come over.
    CleanFolderOnce(run, path);
    std::string why;
    job->pictureFile.reset(new DestinationFile(path, &run.temporaries, StopCheck(run)));
    const DestinationFile::Outcome prepared = job->pictureFile->Prepare(run.options.force, &why);
    StepOutcome step = StepOutcome::kDone;
    if (prepared != DestinationFile::Outcome::kDone) step = FailItem(run, job, &job->result.picture, why);
    if (step == StepOutcome::kDone) step = ReadRecordStep(run, job, false);
    if (step == StepOutcome::kDone) {
        run.figures.bytesTotal = run.report.bytesPlanned = job->record->size;
        if (run.options.spaceCheck && !EnoughSpace(run, FolderPrefix(path), job->record->size))
            step = StepOutcome::kFailed;
    }
    if (step == StepOutcome::kDone) step = DownloadStep(run, job);
    if (step == StepOutcome::kDone) WritePictureStep(run, job);
    run.Finish(job);
}
