#include "picture_import.h"

#include <windows.h>

#include "destination_file.h"
#include "import_steps.h"
#include "file_names.h"
#include "system_errors.h"
#include "system_paths.h"
#include "text_encoding.h"

PictureImport::PictureImport(const CameraAccess& camera, std::string folder, ImportOptions options,
                             ImportObserver* observer, bool verbose)
    : state_(new ImportRun(camera, std::move(folder), std::move(options), observer, verbose)) {}

PictureImport::~PictureImport() = default;

ImportReport PictureImport::Run(const std::vector<PictureRef>& pictures) {
    ImportRun& run = *state_;
    run.Begin(pictures.size());
    PhaseClock clock(run.phases);
    const bool planned = PlanRun(run, pictures);
    clock.Lap(ImportRun::kPlan);
    // While the writer writes a picture's file, the next one downloads; each
    // ends, in order, once its file is written.
    for (size_t i = 0; i < pictures.size(); ++i) {
        std::unique_ptr<PictureJob> job(new PictureJob(run, pictures[i], i + 1));
        run.Settle(false);
        if (!planned || run.ShouldStop()) {
            run.Settle(true);
            run.NotReached(job.get());
            continue;
        }
        ImportPicture(run, job.get());
        run.inFlight.push_back(std::move(job));
    }
    run.Settle(true);
    return run.End();
}

ImportReport PictureImport::RunToFile(const PictureRef& picture, const std::string& path) {
    ImportRun& run = *state_;
    run.Begin(1);
    PictureJob job(run, picture, 1);
    if (run.ShouldStop()) {
        run.NotReached(&job);
    } else {
        ImportPictureToFile(run, path, &job);
    }
    return run.End();
}

namespace {

// Why Windows would not make a folder of the last part of `folder`, or "".
std::string FolderNameFault(const std::string& folder) {
    std::string named = folder;  // "new/" is the folder "new"
    while (named.size() > 1 && (named.back() == '/' || named.back() == '\\')) named.pop_back();
    const std::string part = LastPathPart(named);  // nothing for a drive or a root: those have no name
    if (part.empty() && !folder.empty()) return "";
    return folder.empty() ? std::string("no folder is given; name one") : FileNameFault(part);
}

// Makes `folder` and, as mkdir -p does, whichever folders above it are
// missing, outermost first; "" once it is there, or why not.
std::string MakeFolderAndParents(const std::string& folder) {
    const std::string fault = FolderNameFault(folder);
    if (!fault.empty()) return "cannot create the folder " + folder + ": " + fault;
    std::string tooLong;
    const std::wstring wide = SystemPath(folder, &tooLong);
    if (!tooLong.empty()) return "cannot create the folder " + folder + ": " + tooLong;
    const DWORD attributes = GetFileAttributesW(wide.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES) {
        if (attributes & FILE_ATTRIBUTE_DIRECTORY) return "";
        return folder + " is a file, not a folder; name a folder to download into";
    }
    if (CreateDirectoryW(wide.c_str(), nullptr)) return "";
    DWORD code = GetLastError();
    std::string parent = FolderPrefix(folder);
    while (parent.size() > 1 && (parent.back() == '/' || parent.back() == '\\')) parent.pop_back();
    // A missing drive or share is not made; its cause is the folder's.
    if (code == ERROR_PATH_NOT_FOUND && !parent.empty() && parent.back() != ':' && parent != folder) {
        const std::string above = MakeFolderAndParents(parent);
        if (!above.empty()) return above;
        if (CreateDirectoryW(wide.c_str(), nullptr)) return "";
        code = GetLastError();
    }
    if (code == ERROR_ALREADY_EXISTS) return "";
    return "cannot create the folder " + folder + ": " + FileErrorCause(code, folder);
}

}  // namespace

std::string PrepareFolder(const std::string& folder) {
    // A folder name Windows would refuse or change is refused here, as a
    // file's is, before anything is read; so is each missing one above it.
    return MakeFolderAndParents(folder);
}
