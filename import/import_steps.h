// Inside the importer: the run's state and the steps one picture goes
// through. Not part of the library's face; picture_import.h is.
#pragma once

#include <windows.h>

#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "destination_file.h"
#include "file_writer.h"
#include "files_in_place.h"
#include "folder_listing.h"
#include "folder_uses.h"
#include "picture_buffers.h"
#include "picture_import.h"
#include "plugin_records.h"
#include "temporary_names.h"
#include "unique_names.h"

// How a step ended, for the picture's next move.
enum class StepOutcome {
    kDone,         // go on
    kSkipped,      // nothing to do for this item
    kFailed,       // reported; the picture ends (or its item does)
    kInterrupted,  // the caller asked to stop
    kRunStopped,   // a destination failure that would repeat: the run ends
};

struct PictureJob;

struct ImportRun {
    ImportRun(const CameraAccess& camera, std::string folder, ImportOptions options, ImportObserver* observer,
              bool verbose);

    void Begin(size_t count);
    ImportReport End();
    bool ShouldStop();
    // Whether the observer asks to stop; once it has, the writer's file
    // work sees it too (stopSeen).
    bool StopRequested();
    // Before a picture speaks (a line, a failure, its download's end), every
    // earlier picture still in flight ends first, so that what the observer
    // hears stays in the pictures' order.
    void Speak(const PictureJob& job);
    void DownloadEnded(PictureJob& job, const char* outcome);
    // Ends the pictures in flight whose files are written, oldest first, and
    // waits for the oldest while more are in flight than memory allows;
    // with `all`, ends them all.
    void Settle(bool all);
    // The picture ends: counted, and told to the observer; the run lets go
    // of its folder when no later picture goes there.
    void Finish(struct PictureJob* job);
    void NotReached(struct PictureJob* job);
    void Failure(const PictureJob& job, const std::string& why);
    void Note(const PictureJob& job, const std::string& text);
    void Detail(const std::string& text);
    // Whether the failure of `file` ends the run; sets report.stop when so.
    bool StopsTheRun(const DestinationFile& file);

    CameraAccess camera;
    std::string folder;
    ImportOptions options;
    ImportObserver* observer;
    bool verbose;
    UniqueNames names;
    // No temporary's name can be a picture's (temporary_names.h) and each is
    // drawn once per run, so they take no room among the run's names. The
    // run's folder of them goes into `folder`.
    TemporaryNames temporaries{nullptr, folder};
    FolderListing listing;  // each destination folder as first read
    FolderUses folders;     // until when each is written into; leftovers removed once in each
    // The record of the run's first picture as the plan read it, taken over
    // by that picture's own steps: the one record the plan can hand on
    // without keeping one for every picture.
    PictureRecord firstRecord;
    DCP_Status firstThumbnailStatus = DCP_OK;
    ImportReport report;
    RunFigures figures;
    DWORD started = 0;
    // Milliseconds spent in each phase, for --verbose's profile.
    enum Phase { kPlan, kRecords, kDestinations, kDownload, kWrite, kFinish, kWriter, kPhases };
    DWORD phases[kPhases] = {};
    bool downloading = false;  // the first download has begun, at firstDownload
    DWORD firstDownload = 0;
    volatile LONG stopSeen = 0;      // the observer asked to stop
    volatile LONG writesHalted = 0;  // a write failed in a way every later one would: none runs
    // Downloaded, handed to the writer and not yet ended, in order; before
    // the writer, which waits for their files when it goes.
    std::deque<std::unique_ptr<PictureJob>> inFlight;
    uint64_t bytesInFlight = 0;            // the room their blocks take
    PictureBuffers buffers;                // the blocks of the pictures in flight, kept for the next ones
    common::UniqueVirtualMemory readBack;  // what files are read back into (files_in_place.h)
    FileWriter writer;
};

// Whether the failure of `file` comes from the destination and would come
// again for every later picture (a full disk, a vanished or read-only folder).
bool FailureRepeats(const DestinationFile& file);

// A picture's file as a writer thread writes it: written and flushed beside
// other pictures', then given its time and renamed in its turn, or why not.
// A failure that would come again for every later picture halts the writes
// in that turn, so every later picture's file is dropped, not renamed. Only
// file work: the outcome goes back to the run's thread, which tells the
// observer.
struct PictureWrite : WriteTask {
    void Write() override;    // written and flushed
    void Publish() override;  // timed and renamed onto its name, or dropped
    DestinationFile* file = nullptr;
    const PictureBuffer* data = nullptr;
    volatile LONG* halted = nullptr;
    bool ran = false;  // false: an earlier failure halted the writes first
    DestinationFile::Outcome outcome = DestinationFile::Outcome::kFailed;
    std::string why;
    DWORD milliseconds = 0;
};

// Adds the time since its last lap to a phase.
class PhaseClock {
public:
    explicit PhaseClock(DWORD* phases) : phases_(phases), last_(GetTickCount()) {}
    void Lap(int phase) {
        const DWORD now = GetTickCount();
        phases_[phase] += now - last_;
        last_ = now;
    }

private:
    DWORD* phases_;
    DWORD last_;
};

struct PictureJob {
    PictureJob(ImportRun& run, const PictureRef& picture, size_t position);

    PictureEvent event;
    PictureResult result;
    PictureRecord record;
    DCP_Status thumbnailStatus = DCP_OK;
    bool recordRead = false;
    std::string baseName;                    // the planned name before any "-N"
    int nextNumber = 1;                      // the next "-N" form SettlePictureName tries (1: the name itself)
    std::vector<std::string> sameSizeFiles;  // files of the picture's size, but not its time: the bytes tell
    std::vector<std::wstring> madeFolders;   // made for this picture's dated name, outermost first
    std::unique_ptr<DestinationFile> pictureFile, thumbnailFile;
    bool wantPicture = false, wantThumbnail = false;
    PictureBuffer data;
    std::unique_ptr<PictureWrite> write;    // handed to the writer
    StepOutcome step = StepOutcome::kDone;  // how its steps up to the write ended
    DWORD downloadMs = 0;                   // how long its download took
};

// Before the first download: every picture's record read and its file
// planned as the run will plan it, the bytes to download summed and, when
// asked, held against the free space. False when the run is not to start
// (stopped, or report.refused says why).
bool PlanRun(ImportRun& run, const std::vector<PictureRef>& pictures);
// Whether `needed` bytes fit into `folder`; sets report.refused when not.
bool EnoughSpace(ImportRun& run, const std::string& folder, uint64_t needed);
// Whether the picture was taken before ImportOptions::since (or has no time
// when that is set).
bool LeftOut(const ImportRun& run, const PictureJob& job);
// The picture's file time from its record (result.fileTime).
void ReadTime(PictureJob* job);
// The picture's name as planned, before any "-N" (job->baseName).
void PlanBaseName(ImportRun& run, PictureJob* job);
// The name the picture is saved under, claimed in `names` (null: the plan,
// which claims nothing): the planned one or its first "-N" form (from
// job->nextNumber on) that is free or holds this same picture
// (kSamePicture); files of its size passed on the way are kept in
// job->sameSizeFiles for their bytes to tell.
InPlace SettlePictureName(ImportRun& run, PictureJob* job, UniqueNames* names);

// The folders of a dated name, made where missing; false (reported) when
// one cannot be made.
bool MakeFoldersOf(ImportRun& run, PictureJob* job);
// Those left empty by a picture that did not come out.
void RemoveEmptyFolders(PictureJob* job);

// Whether a picture's record is read with its thumbnail (--thumbnails,
// not a dry run).
bool RecordWithThumbnail(const ImportRun& run);

// The steps, in order; each says how it ended. The first picture's record
// is the one the plan read (ImportRun::firstRecord), when it could.
StepOutcome ReadRecordStep(ImportRun& run, PictureJob* job, bool withThumbnail);
StepOutcome PlanNameStep(ImportRun& run, PictureJob* job);
StepOutcome CheckDestinationStep(ImportRun& run, PictureJob* job);
StepOutcome DownloadStep(ImportRun& run, PictureJob* job);
// The picture's bytes to the writer (unless a file of its size in place
// holds them already), and what became of its file once written.
StepOutcome HandOverStep(ImportRun& run, PictureJob* job);
StepOutcome WrittenStep(ImportRun& run, PictureJob* job);
// Both, waiting for the writer between.
StepOutcome WritePictureStep(ImportRun& run, PictureJob* job);
StepOutcome WriteThumbnailStep(ImportRun& run, PictureJob* job);
StepOutcome DeleteStep(ImportRun& run, PictureJob* job);

// One picture through the steps into the run's folder, up to the hand-over
// to the writer; then, once the writer is done with it, the rest.
void ImportPicture(ImportRun& run, PictureJob* job);
void CompletePicture(ImportRun& run, PictureJob* job);
// One picture into exactly `path`.
void ImportPictureToFile(ImportRun& run, const std::string& path, PictureJob* job);
