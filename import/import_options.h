// What a user asks of one import. Plain values, checked before a run starts
// (CheckImportOptions); the run itself never refuses an option.
#pragma once

#include <windows.h>

#include <string>

struct ImportOptions {
    // Replace a file under the planned name instead of choosing the next
    // free one ("NAME-2.JPG").
    bool force = false;
    // Save each picture's thumbnail beside it as "FILE.thumb.bmp".
    bool thumbnails = false;
    // Delete each picture from the camera once its file is saved whole and
    // read back identical.
    bool deleteAfter = false;
    // Read every saved file back and compare it with what the camera
    // delivered (always done for --delete-after); also compares a file
    // already in place by its bytes before it counts as the picture.
    bool verify = false;
    // Plan every picture's file and report it, reading no picture data.
    bool dryRun = false;
    // Compare the free space with the pictures' total before the first
    // download, and refuse a run that cannot fit.
    bool spaceCheck = true;
    // File names from the picture's facts (see name_pattern.h); may hold
    // folders ("%Y/%m/%d/%n%e"). Empty: the camera's own names.
    std::string namePattern;
    // Only pictures whose camera time is on or after this wall-clock time
    // (the camera's clock); zero: every picture.
    FILETIME since = {};
};

// Why the options cannot be used, or "" when they can: an unknown %-code, a
// pattern whose literal parts leave the folder or name a device, ... Said
// before any picture is read.
std::string CheckImportOptions(const ImportOptions& options);
