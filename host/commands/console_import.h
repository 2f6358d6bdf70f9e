// The command-line tool's face over the importer (import/picture_import.h),
// for pull, get LIST DIR, get N FILE and capture --download: progress bars
// and per-picture lines on stderr, the summary on stdout, the JSON document's
// entries, Ctrl+C as the stop request and --quiet/--verbose as the level.
#pragma once

#include <string>
#include <vector>

#include "camera_session.h"
#include "json_output.h"
#include "picture_import.h"

// Makes `folder` when it is missing; false (said on stderr) when it cannot
// be made or is a file.
bool MakeFolder(const std::string& folder);

// Imports the pictures in order into `folder`; a failed one is reported on
// stderr and the rest go on. With `entries`, each picture's JSON entry is
// added to it (nothing is kept per picture otherwise).
ImportReport ImportIntoFolder(const CameraSession& session, const std::vector<PictureRef>& pictures,
                              const std::string& folder, const ImportOptions& options, JsonList* entries = nullptr);

// One picture into exactly `path`; failures said as "tessaly-host: WHY".
ImportReport ImportIntoFile(const CameraSession& session, const PictureRef& picture, const std::string& path,
                            const ImportOptions& options);

// "4 of 4 pictures saved to DIR (47399 bytes in 0.3 s), 1 skipped ...".
void PrintSaveSummary(const ImportReport& report, const std::string& folder, const ImportOptions& options);

// The report as a JSON document: the folder and the counts, and last the
// pictures, an empty list for JsonList::PrintAsLastFieldOf to fill.
Json SaveReportJson(const ImportReport& report, const std::string& folder);
