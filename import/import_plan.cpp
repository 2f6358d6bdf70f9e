// The run's first pass: what it will download, before it downloads anything.
#include <windows.h>

#include "destination_file.h"
#include "system_paths.h"
#include "file_names.h"
#include "import_steps.h"
#include "picture_download.h"
#include "text_encoding.h"

namespace {

// The bytes picture `picture` will bring: 0 when its file is in place or
// its record cannot be read (the run itself reports that). The picture's
// folder is noted as in use until then.
uint64_t BytesToDownload(ImportRun& run, const PictureRef& picture, size_t position) {
    PictureJob job(run, picture, position);
    std::string what;
    // The first picture's record is read as its own steps would read it.
    const bool first = position == 1;
    const bool withThumbnail = first && RecordWithThumbnail(run);
    if (ReadPictureRecord(run.camera, picture.index, withThumbnail, &job.record, &job.thumbnailStatus, &what) != DCP_OK)
        return 0;
    ReadTime(&job);
    uint64_t bytes = 0;
    if (!LeftOut(run, job)) {
        PlanBaseName(run, &job);
        // No names are claimed: a name an earlier picture of the run takes
        // changes this one's count only when the two are alike in name,
        // size and time, and keeping every name planned would cost the plan
        // a record of every picture.
        const bool inPlace = SettlePictureName(run, &job, nullptr) == InPlace::kSamePicture;
        if (!job.result.file.empty()) run.folders.Plan(FolderPrefix(job.result.file), position);
        bytes = inPlace ? 0 : job.record->size;
    }
    if (first) {
        run.firstRecord = std::move(job.record);
        run.firstThumbnailStatus = job.thumbnailStatus;
    }
    return bytes;
}

std::string WithThousands(uint64_t value) {
    std::string digits = std::to_string(value);
    for (int at = static_cast<int>(digits.size()) - 3; at > 0; at -= 3) digits.insert(static_cast<size_t>(at), ",");
    return digits;
}

}  // namespace

bool EnoughSpace(ImportRun& run, const std::string& folder, uint64_t needed) {
    ULARGE_INTEGER available = {};
    const std::string where = folder.empty() ? "." : folder;
    // A drive that cannot tell (some network shares) is tried.
    if (!GetDiskFreeSpaceExW(SystemPath(where).c_str(), &available, nullptr, nullptr)) return true;
    if (needed <= available.QuadPart) return true;
    run.report.spaceNeeded = needed;
    run.report.spaceFree = available.QuadPart;
    run.report.refused = "not enough free space in " + where + ": the pictures to download take " +
                         WithThousands(needed) + " bytes, and " + WithThousands(available.QuadPart) + " are free";
    return false;
}

bool PlanRun(ImportRun& run, const std::vector<PictureRef>& pictures) {
    uint64_t total = 0;
    for (size_t i = 0; i < pictures.size(); ++i) {
        if (run.observer->StopRequested()) return false;
        total += BytesToDownload(run, pictures[i], i + 1);
    }
    run.figures.bytesTotal = total;
    run.report.bytesPlanned = total;
    if (run.options.spaceCheck && !run.options.dryRun && !EnoughSpace(run, run.folder, total)) return false;
    run.observer->RunPlanned(run.figures);
    return true;
}
