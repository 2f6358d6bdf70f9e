// What became of an import: per picture (PictureResult, handed to the
// observer as each picture ends) and for the whole run (ImportReport). The
// run keeps nothing per picture, so a run over 100,000 pictures holds the
// same memory as one over ten.
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>

#include "dcp_plugin.h"

// One file's fate: the picture's or its thumbnail's.
enum class ItemOutcome {
    kNotAsked,    // not wanted (no --thumbnails), or the run ended before it
    kSaved,       // written whole under its file name
    kSkipped,     // the same picture is already there
    kFailed,      // the cause is in PictureResult::error
    kNotReached,  // stopped (Ctrl+C, Cancel, a destination failure) before it
    kPlanned,     // a dry run: would be saved under PictureResult::file
    kLeftOut,     // taken before ImportOptions::since (or with no time)
};

// "saved", "skipped", "failed", "not reached", "planned", "not asked".
const char* ItemOutcomeName(ItemOutcome outcome);

struct PictureResult {
    ItemOutcome picture = ItemOutcome::kNotReached;
    ItemOutcome thumbnail = ItemOutcome::kNotAsked;
    std::string file;           // the picture's path (UTF-8), once planned
    std::string thumbnailFile;  // the thumbnail's, when asked for
    std::string error;          // why the picture or its thumbnail failed
    bool verified = false;      // read back identical (--verify, --delete-after)
    bool deleted = false;       // deleted from the camera (--delete-after)
    bool keptOnCamera = false;  // --delete-after would not or could not delete it
    // The files' modification time (UTC); camera time converted from the
    // camera's wall clock, or the download time when the camera gave none
    // (timeFromCamera false).
    FILETIME fileTime = {};
    bool timeFromCamera = false;
    uint64_t bytes = 0;  // picture bytes written by this run
    // The camera's record, while the observer's PictureFinished runs; null
    // when it was never read.
    const DCP_FileInfo* record = nullptr;
};

// A failure at the destination that would come again for every picture left
// (the disk is full, the folder is read-only or gone, access is denied):
// the run stops before it reads another picture.
struct RunStop {
    bool stopped = false;
    std::string cause;  // "the disk is full", with the path it concerns
    int notTried = 0;   // pictures left without being tried
};

struct ItemTally {
    int saved = 0, skipped = 0, failed = 0;
};

struct ImportReport {
    size_t count = 0;  // pictures in the run
    ItemTally pictures, thumbnails;
    int planned = 0;           // a dry run's pictures that would be saved
    int leftOut = 0;           // taken before ImportOptions::since, or with no time then
    int deleted = 0;           // deleted from the camera
    int keptOnCamera = 0;      // saved, but --delete-after could not or would not delete
    bool deleteAfter = false;  // so a picture skipped stayed on the camera
    bool interrupted = false;  // stopped at the caller's request
    RunStop stop;              // stopped by a destination failure
    // The run did not start: why ("" when it did). For too little free
    // space the two figures are set too.
    std::string refused;
    uint64_t spaceNeeded = 0, spaceFree = 0;
    uint64_t bytes = 0;         // picture bytes written
    uint64_t bytesPlanned = 0;  // bytes the run means to download (pictures in place do not count)
    double seconds = 0;

    // Pictures neither saved, skipped nor failed (interrupted, stopped, or
    // the run refused).
    int NotReached() const;
    // Nothing failed, nothing left undeleted, the run neither refused nor
    // stopped: what exit status 0 means.
    bool AllDone() const;
};
