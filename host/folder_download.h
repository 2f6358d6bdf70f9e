// Saving pictures into a folder, for pull, get LIST DIR and capture
// --download: each picture's file name (the camera's, or from --name
// PATTERN, numbered on collision), its download with a progress bar, a
// whole-or-nothing write, its thumbnail on request, and with --delete-after
// its deletion from the camera once its file is complete, renamed and of the
// size the camera reported.
#pragma once

#include <string>
#include <vector>

#include "camera_session.h"
#include "json_output.h"

struct PictureRef {
    int index;
    std::string name;  // UTF-8, as the camera gives it
};

struct SaveOptions {
    bool force = false;
    bool thumbnails = false;
    bool deleteAfter = false;
    std::string namePattern;  // empty: the camera's names
};

// What became of one kind of item (pictures, or their thumbnails).
struct Tally {
    int saved = 0, skipped = 0, failed = 0;
};

struct SaveReport {
    Tally pictures, thumbnails;
    int deleted = 0;
    int notDeleted = 0;        // saved, but --delete-after could not or would not delete
    bool deleteAfter = false;  // so a picture skipped (already there) stayed on the camera
    unsigned long long bytes = 0;
    double seconds = 0;
    Json entries = Json::array();  // one per picture, for --json
};

// Makes `folder` when it is missing; false (said on stderr) when it cannot
// be made or is a file.
bool MakeFolder(const std::string& folder);

// Saves the pictures in order; a failed one is reported on stderr and the
// rest go on. Ctrl+C ends the run after the picture in hand.
SaveReport SaveIntoFolder(const CameraSession& session, const std::vector<PictureRef>& pictures,
                          const std::string& folder, const SaveOptions& options);

// "4 of 4 pictures saved to DIR (47399 bytes in 0.3 s), 1 skipped ...".
void PrintSaveSummary(const SaveReport& report, size_t count, const std::string& folder, const SaveOptions& options);

// Whether everything asked for was done (nothing failed, nothing left undeleted).
bool AllDone(const SaveReport& report);

// The report as a JSON document: the folder, the counts and each picture.
Json SaveReportJson(const SaveReport& report, size_t count, const std::string& folder);
