#include "folder_download.h"

#include <windows.h>

#include "camera_blocks.h"
#include "console_output.h"
#include "destination_file.h"
#include "file_names.h"
#include "interruption.h"
#include "name_pattern.h"
#include "output_level.h"
#include "picture_download.h"
#include "picture_record_owner.h"
#include "picture_text.h"
#include "simulated_camera.h"
#include "system_errors.h"
#include "text_encoding.h"
#include "shown_names.h"

namespace {

const char* OutcomeName(DestinationFile::Outcome outcome) {
    switch (outcome) {
        case DestinationFile::Outcome::kDone:
            return "saved";
        case DestinationFile::Outcome::kExists:
            return "skipped";
        case DestinationFile::Outcome::kFailed:
            return "failed";
        case DestinationFile::Outcome::kInterrupted:
            break;
    }
    return "not reached";
}

// A destination that is already there, or that another run completed while
// this one was reading, is kept and counted as skipped.
void CountOutcome(DestinationFile::Outcome outcome, const std::string& label, const std::string& what,
                  const std::string& why, Tally* tally, Json* entry) {
    switch (outcome) {
        case DestinationFile::Outcome::kDone:
            ++tally->saved;
            break;
        case DestinationFile::Outcome::kExists:
            if (!IsQuiet()) Err("%s: %s exists, skipped (use --force to replace)\n", label.c_str(), what.c_str());
            ++tally->skipped;
            break;
        case DestinationFile::Outcome::kFailed:
            Err("%s: %s\n", label.c_str(), why.c_str());
            (*entry)["error"] = why;
            ++tally->failed;
            break;
        case DestinationFile::Outcome::kInterrupted:
            break;
    }
}

void CountFailure(const std::string& label, const std::string& why, bool picture, bool thumbnail, SaveReport* report,
                  Json* entry) {
    Err("%s: %s\n", label.c_str(), why.c_str());
    PrintSimulatorMessages("  ");
    (*entry)["error"] = why;
    if (picture) {
        ++report->pictures.failed;
        (*entry)["status"] = "failed";
    }
    if (thumbnail) ++report->thumbnails.failed;
}

// The size the file system holds for `path`, or -1.
long long SizeOnDisk(const std::string& path) {
    WIN32_FILE_ATTRIBUTE_DATA data = {};
    if (!GetFileAttributesExW(common::WideFromUtf8(path).c_str(), GetFileExInfoStandard, &data)) return -1;
    return static_cast<long long>((static_cast<unsigned long long>(data.nFileSizeHigh) << 32) | data.nFileSizeLow);
}

}  // namespace

bool MakeFolder(const std::string& folder) {
    // A folder name Windows would refuse or change is refused here, as a
    // file's is, before anything is read.
    std::string named = folder;  // "new/" is the folder "new"
    while (named.size() > 1 && (named.back() == '/' || named.back() == '\\')) named.pop_back();
    const std::string part = LastPathPart(named);  // nothing for a drive or a root: those have no name
    const std::string fault = part.empty() && !folder.empty() ? std::string() : FileNameFault(part);
    if (!fault.empty()) {
        Err("tessaly-host: cannot create the folder %s: %s\n", folder.c_str(),
            folder.empty() ? "no folder is given; name one" : fault.c_str());
        return false;
    }
    const std::wstring wide = common::WideFromUtf8(folder);
    const DWORD attributes = GetFileAttributesW(wide.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES) {
        if (attributes & FILE_ATTRIBUTE_DIRECTORY) return true;
        Err("tessaly-host: %s is a file, not a folder; name a folder to download into\n", folder.c_str());
        return false;
    }
    if (CreateDirectoryW(wide.c_str(), nullptr) || GetLastError() == ERROR_ALREADY_EXISTS) return true;
    const DWORD code = GetLastError();
    Err("tessaly-host: cannot create the folder %s: %s\n", folder.c_str(), FileErrorCause(code, folder).c_str());
    return false;
}

SaveReport SaveIntoFolder(const CameraSession& session, const std::vector<PictureRef>& pictures,
                          const std::string& folder, const SaveOptions& options) {
    const PluginModule& module = session.Module();
    SaveReport report;
    report.deleteAfter = options.deleteAfter;
    UniqueNames names;
    const DWORD started = GetTickCount();
    const size_t count = pictures.size();
    for (size_t i = 0; i < count; ++i) {
        const PictureRef& picture = pictures[i];
        Json entry = {{"index", picture.index}, {"name", picture.name}, {"status", "not reached"}, {"deleted", false}};
        // After Ctrl+C every picture left is still listed, as not reached.
        if (Interrupted()) {
            report.entries.push_back(entry);
            continue;
        }
        const std::string prefix = "[" + std::to_string(i + 1) + "/" + std::to_string(count) + "] ";
        PictureRecord record = RecordOwner(module);
        DCP_Status thumbnailStatus = DCP_OK;
        std::string what, why;

        // A name from the picture's time needs its record first; the
        // camera's own name does not, so then the destination is checked
        // before the camera is asked for anything.
        const bool patterned = !options.namePattern.empty();
        if (patterned) {
            const DCP_Status status =
                ReadPictureRecord(session, picture.index, options.thumbnails, &record, &thumbnailStatus, &what);
            if (Interrupted()) {
                report.entries.push_back(entry);
                continue;
            }
            if (status != DCP_OK) {
                CountFailure(prefix + ShownName(picture.name), what + ": " + module.Message(status), true,
                             options.thumbnails, &report, &entry);
                report.entries.push_back(entry);
                continue;
            }
        }
        const std::string wanted =
            patterned ? ExpandNamePattern(options.namePattern, PictureFacts{picture.name, record->time, picture.index})
                      : picture.name;
        const std::string fileName = names.Claim(SafeFileName(wanted, "picture-" + std::to_string(picture.index)));
        const std::string label = prefix + ShownName(fileName);
        entry["file"] = JoinPath(folder, fileName);

        // Each file is its own item: a picture already there may still lack
        // its thumbnail, and a thumbnail that fails leaves its picture be.
        DestinationFile pictureFile(JoinPath(folder, fileName));
        DestinationFile thumbnailFile(JoinPath(folder, fileName + ".thumb.bmp"));
        DestinationFile::Outcome prepared = pictureFile.Prepare(options.force, &why);
        const bool wantPicture = prepared == DestinationFile::Outcome::kDone;
        DestinationFile::Outcome pictureOutcome = prepared;
        if (!wantPicture) CountOutcome(prepared, label, "the picture", why, &report.pictures, &entry);
        bool wantThumbnail = false;
        if (options.thumbnails) {
            prepared = thumbnailFile.Prepare(options.force, &why);
            wantThumbnail = prepared == DestinationFile::Outcome::kDone;
            if (!wantThumbnail) CountOutcome(prepared, label, "the thumbnail", why, &report.thumbnails, &entry);
        }
        entry["status"] = OutcomeName(pictureOutcome);
        if (!wantPicture && !wantThumbnail) {
            report.entries.push_back(entry);
            continue;
        }

        if (!patterned) {
            const DCP_Status status =
                ReadPictureRecord(session, picture.index, wantThumbnail, &record, &thumbnailStatus, &what);
            if (Interrupted()) {
                entry["status"] = "not reached";
                report.entries.push_back(entry);
                continue;
            }
            if (status != DCP_OK) {
                CountFailure(label, what + ": " + module.Message(status), wantPicture, wantThumbnail, &report, &entry);
                report.entries.push_back(entry);
                continue;
            }
        }
        AddRecordFields(*record.Get(), &entry);

        if (wantPicture) {
            std::vector<char> data;
            const DCP_Status read =
                DownloadPicture(session, picture.index, record->size, prefix, fileName, &data, &what);
            if (Interrupted()) {
                entry["status"] = "not reached";
                report.entries.push_back(entry);
                continue;
            }
            if (read != DCP_OK) {
                CountFailure(label, what, true, false, &report, &entry);
                pictureOutcome = DestinationFile::Outcome::kFailed;
            } else {
                pictureOutcome = pictureFile.Write(data.data(), data.size(), &why);
                if (pictureOutcome == DestinationFile::Outcome::kDone) pictureOutcome = pictureFile.Commit(&why);
                if (pictureOutcome == DestinationFile::Outcome::kInterrupted) {
                    entry["status"] = "not reached";
                    report.entries.push_back(entry);
                    continue;
                }
                if (pictureOutcome == DestinationFile::Outcome::kDone) {
                    report.bytes += data.size();
                    VerboseLine("wrote %s: %zu bytes", pictureFile.Path().c_str(), data.size());
                }
                CountOutcome(pictureOutcome, label, "the picture", why, &report.pictures, &entry);
                entry["status"] = OutcomeName(pictureOutcome);
            }
        }

        bool thumbnailOk = !wantThumbnail;
        if (wantThumbnail) {
            std::string unusable;
            const size_t length = ThumbnailLength(record->thumbnail, &unusable);
            if (thumbnailStatus != DCP_OK) {
                CountFailure(label, "cannot read the thumbnail: " + module.Message(thumbnailStatus), false, true,
                             &report, &entry);
            } else if (length == 0) {
                CountFailure(label, unusable + "; not saved", false, true, &report, &entry);
            } else {
                DestinationFile::Outcome written = thumbnailFile.Write(record->thumbnail, length, &why);
                if (written == DestinationFile::Outcome::kDone) written = thumbnailFile.Commit(&why);
                if (written == DestinationFile::Outcome::kInterrupted) {
                    report.entries.push_back(entry);
                    continue;
                }
                CountOutcome(written, label, "the thumbnail", why, &report.thumbnails, &entry);
                thumbnailOk = written != DestinationFile::Outcome::kFailed;
            }
        }

        // The camera's copy goes only when this run saved the picture whole
        // under its own name, with the size the camera reported, and every
        // file asked for came out.
        if (options.deleteAfter && pictureOutcome == DestinationFile::Outcome::kDone) {
            const long long onDisk = SizeOnDisk(pictureFile.Path());
            DCP_Status deleted = DCP_ERROR;
            if (!thumbnailOk) {
                Err("%s: kept on the camera, since its thumbnail was not saved\n", label.c_str());
                ++report.notDeleted;
            } else if (onDisk != static_cast<long long>(record->size)) {
                Err("%s: kept on the camera: %s holds %lld bytes where the camera reported %lu\n", label.c_str(),
                    pictureFile.Path().c_str(), onDisk, static_cast<unsigned long>(record->size));
                ++report.notDeleted;
            } else if ((deleted = module->DeleteFile(session.Handle(), picture.index)) != DCP_OK) {
                Err("%s: saved, but cannot delete picture %d from the camera: %s\n", label.c_str(), picture.index,
                    module.Message(deleted).c_str());
                ++report.notDeleted;
            } else {
                entry["deleted"] = true;
                ++report.deleted;
                VerboseLine("DCP_DeleteFile %d: deleted from the camera", picture.index);
            }
        }
        report.entries.push_back(entry);
    }
    report.seconds = (GetTickCount() - started) / 1000.0;
    return report;
}

bool AllDone(const SaveReport& report) {
    // A file already there is not known to hold the camera's bytes, so with
    // --delete-after its picture stays, and the camera is not emptied.
    return report.pictures.failed == 0 && report.thumbnails.failed == 0 && report.notDeleted == 0 &&
           !(report.deleteAfter && report.pictures.skipped > 0);
}

void PrintSaveSummary(const SaveReport& report, size_t count, const std::string& folder, const SaveOptions& options) {
    if (IsQuiet()) return;
    const int notReached =
        static_cast<int>(count) - report.pictures.saved - report.pictures.skipped - report.pictures.failed;
    Out("%d of %zu pictures saved to %s (%llu bytes in %.1f s)", report.pictures.saved, count, folder.c_str(),
        report.bytes, report.seconds);
    if (report.deleted) Out(", %d deleted from the camera", report.deleted);
    if (report.notDeleted) Out(", %d kept on the camera", report.notDeleted);
    if (report.pictures.skipped)
        Out(", %d skipped (already there%s)", report.pictures.skipped,
            report.deleteAfter ? "; left on the camera" : "");
    if (report.pictures.failed) Out(", %d failed", report.pictures.failed);
    if (notReached > 0) Out(", %d not saved (interrupted)", notReached);
    Out(".\n");
    if (options.thumbnails)
        Out("Thumbnails: %d saved, %d skipped (already there), %d failed.\n", report.thumbnails.saved,
            report.thumbnails.skipped, report.thumbnails.failed);
}

Json SaveReportJson(const SaveReport& report, size_t count, const std::string& folder) {
    const int notReached =
        static_cast<int>(count) - report.pictures.saved - report.pictures.skipped - report.pictures.failed;
    return Json{{"folder", folder},
                {"count", count},
                {"saved", report.pictures.saved},
                {"skipped", report.pictures.skipped},
                {"failed", report.pictures.failed},
                {"notReached", notReached > 0 ? notReached : 0},
                {"deleted", report.deleted},
                {"keptOnCamera", report.notDeleted},
                {"thumbnails",
                 {{"saved", report.thumbnails.saved},
                  {"skipped", report.thumbnails.skipped},
                  {"failed", report.thumbnails.failed}}},
                {"bytes", report.bytes},
                {"seconds", report.seconds},
                {"pictures", report.entries}};
}
