#include "picture_import.h"

#include <windows.h>

#include "import_steps.h"
#include "file_names.h"
#include "system_errors.h"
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
    for (size_t i = 0; i < pictures.size(); ++i) {
        PictureJob job(run, pictures[i], i + 1);
        if (!planned || run.ShouldStop()) {
            run.NotReached(&job);
            continue;
        }
        ImportPicture(run, &job);
    }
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

std::string PrepareFolder(const std::string& folder) {
    // A folder name Windows would refuse or change is refused here, as a
    // file's is, before anything is read.
    std::string named = folder;  // "new/" is the folder "new"
    while (named.size() > 1 && (named.back() == '/' || named.back() == '\\')) named.pop_back();
    const std::string part = LastPathPart(named);  // nothing for a drive or a root: those have no name
    const std::string fault = part.empty() && !folder.empty() ? std::string() : FileNameFault(part);
    if (!fault.empty())
        return "cannot create the folder " + folder + ": " +
               (folder.empty() ? std::string("no folder is given; name one") : fault);
    const std::wstring wide = common::WideFromUtf8(folder);
    const DWORD attributes = GetFileAttributesW(wide.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES) {
        if (attributes & FILE_ATTRIBUTE_DIRECTORY) return "";
        return folder + " is a file, not a folder; name a folder to download into";
    }
    if (CreateDirectoryW(wide.c_str(), nullptr) || GetLastError() == ERROR_ALREADY_EXISTS) return "";
    const DWORD code = GetLastError();
    return "cannot create the folder " + folder + ": " + FileErrorCause(code, folder);
}
