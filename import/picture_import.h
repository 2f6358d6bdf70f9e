// Taking pictures off the camera into a folder: the import that `pull`,
// `get LIST DIR`, `capture --download` and the picture window's Import
// command all run. For each picture, in order, the steps are
//   plan      its file name (the camera's, or from the --name pattern, made
//             safe, unique within the run, folders made for a dated pattern)
//   check     the destination: a file in the way, a folder that cannot be
//             written, found before anything is read
//   download  its bytes into memory, with progress
//   write     to a temporary (~tessaly-XXXXXXXX.part, in the run's folder of
//             them) renamed onto the name only once whole and flushed, on
//             writer threads while the next pictures download, renamed in
//             the pictures' order (file_writer.h)
//   verify    read back and compared (--verify, --delete-after)
//   time      the camera's time on the file
//   delete    from the camera (--delete-after), only once all of that held
// and each ends in an outcome the run counts (import_report.h). A failure
// of one picture is reported and the next goes on, except a destination
// failure that would come again for every picture (disk full, read-only or
// vanished folder), which ends the run before another picture is read.
//
// Nothing here touches a console or process-wide state: what to show goes
// to the ImportObserver, and the caller's stop request comes from it. Not
// thread-safe: one run per object, on one thread (the camera library may
// call back on its own); the writer threads do file work only, and every
// observer and camera call stays on the run's thread.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "camera_access.h"
#include "import_observer.h"
#include "import_options.h"
#include "import_report.h"

struct PictureRef {
    int index = 0;     // the camera's picture index (1-based)
    std::string name;  // UTF-8, as the camera gives it
};

class PictureImport {
public:
    // `folder` (UTF-8) is the destination; it must exist (PrepareFolder).
    // `observer` must outlive the object. `verbose` asks for kDetail notices.
    PictureImport(const CameraAccess& camera, std::string folder, ImportOptions options, ImportObserver* observer,
                  bool verbose);
    ~PictureImport();
    PictureImport(const PictureImport&) = delete;
    PictureImport& operator=(const PictureImport&) = delete;

    // Every picture, in order; the report counts what became of them. Each
    // picture ends with one PictureFinished, also after a stop.
    ImportReport Run(const std::vector<PictureRef>& pictures);

    // One picture into exactly `path` (`get N FILE`): no pattern and no
    // numbering; an existing file is replaced only with `force`, else the
    // picture is skipped (a failure of this run's report).
    ImportReport RunToFile(const PictureRef& picture, const std::string& path);

private:
    std::unique_ptr<struct ImportRun> state_;
};

// Makes `folder` (UTF-8) when it is missing, and the folders above it that
// are missing too (a destination named is one the user wants, wherever it
// is; a missing drive or share is not made), checking each name as a file's
// is checked. "" when it is there, or why not: its name, a file in its place,
// the system's cause.
std::string PrepareFolder(const std::string& folder);
