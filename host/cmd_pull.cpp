#include <windows.h>

#include <cctype>
#include <set>

#include "camera_session.h"
#include "commands.h"
#include "console_output.h"
#include "destination_file.h"
#include "file_names.h"
#include "interruption.h"
#include "picture_download.h"
#include "picture_record_owner.h"
#include "picture_text.h"
#include "simulated_camera.h"
#include "system_errors.h"
#include "text_encoding.h"

namespace {

// Two camera names may turn into one file name once made safe: later ones
// get "-2", "-3" ... before the extension. Windows names ignore case.
std::string UniqueName(const std::string& name, std::set<std::string>* taken) {
    std::string candidate = name;
    const std::string::size_type dot = name.rfind('.');
    const std::string stem = dot == std::string::npos || dot == 0 ? name : name.substr(0, dot);
    const std::string extension = dot == std::string::npos || dot == 0 ? "" : name.substr(dot);
    for (int n = 2;; ++n) {
        std::wstring key = WideFromUtf8(candidate);
        if (!key.empty()) CharUpperBuffW(&key[0], static_cast<DWORD>(key.size()));
        if (taken->insert(Utf8FromWide(key.c_str())).second) return candidate;
        candidate = stem + "-" + std::to_string(n) + extension;
    }
}

// What became of one kind of item (pictures, or their thumbnails).
struct Tally {
    int saved = 0, skipped = 0, failed = 0;
};

// A destination that is already there, or that another run completed while
// this one was reading, is kept and counted as skipped.
void CountOutcome(DestinationFile::Outcome outcome, const std::string& label, const std::string& what,
                  const std::string& why, Tally* tally) {
    switch (outcome) {
        case DestinationFile::Outcome::kDone:
            ++tally->saved;
            break;
        case DestinationFile::Outcome::kExists:
            Err("%s: %s exists, skipped (use --force to replace)\n", label.c_str(), what.c_str());
            ++tally->skipped;
            break;
        case DestinationFile::Outcome::kFailed:
            Err("%s: %s\n", label.c_str(), why.c_str());
            ++tally->failed;
            break;
        case DestinationFile::Outcome::kInterrupted:
            break;
    }
}

bool MakeFolder(const std::string& folder) {
    const std::wstring wide = WideFromUtf8(folder);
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

}  // namespace

int RunPull(const PluginModule& module, const Args& args) {
    std::string folder;
    bool force = false, thumbnails = false;
    for (const std::string& arg : args) {
        if (arg == "--force")
            force = true;
        else if (arg == "--thumbnails")
            thumbnails = true;
        else if (arg.rfind("--", 0) == 0)
            return UsageError("unknown option '" + arg + "' for pull");
        else if (folder.empty())
            folder = arg;
        else
            return UsageError("pull takes one folder");
    }
    if (folder.empty()) return UsageError("pull needs the folder to download into, e.g. 'pull pictures'");
    if (!MakeFolder(folder)) return kExitFailed;

    CameraSession session(module);
    Listing listing(session, session.OpenAndList());
    if (Interrupted()) return kExitInterrupted;
    if (!listing) return kExitFailed;

    const int32_t count = listing->count;
    Tally pictures, thumbs;
    unsigned long long bytes = 0;
    std::set<std::string> taken;
    const DWORD started = GetTickCount();
    for (int32_t i = 0; i < count && !Interrupted(); ++i) {
        const int index = listing->indices[i];
        const std::string fileName = UniqueName(
            SafeFileName(Utf8FromAnsi(listing->entries[i].name), "picture-" + std::to_string(index)), &taken);
        const std::string label = "[" + std::to_string(i + 1) + "/" + std::to_string(count) + "] " + fileName;

        // Each file is its own item: a picture already there may still lack
        // its thumbnail, and a thumbnail that fails leaves its picture be.
        DestinationFile picture(JoinPath(folder, fileName));
        DestinationFile thumbnail(JoinPath(folder, fileName + ".thumb.bmp"));
        std::string why;
        DestinationFile::Outcome prepared = picture.Prepare(force, &why);
        const bool wantPicture = prepared == DestinationFile::Outcome::kDone;
        if (!wantPicture) CountOutcome(prepared, label, "the picture", why, &pictures);
        bool wantThumbnail = false;
        if (thumbnails) {
            prepared = thumbnail.Prepare(force, &why);
            wantThumbnail = prepared == DestinationFile::Outcome::kDone;
            if (!wantThumbnail) CountOutcome(prepared, label, "the thumbnail", why, &thumbs);
        }
        if (!wantPicture && !wantThumbnail) continue;

        PictureRecord record(module);
        DCP_Status thumbnailStatus = DCP_OK;
        std::string what;
        const DCP_Status status = ReadPictureRecord(session, index, wantThumbnail, &record, &thumbnailStatus, &what);
        if (Interrupted()) break;
        if (status != DCP_OK) {
            Err("%s: %s: %s\n", label.c_str(), what.c_str(), module.Message(status).c_str());
            PrintSimulatorMessages("  ");
            if (wantPicture) ++pictures.failed;
            if (wantThumbnail) ++thumbs.failed;
            continue;
        }

        if (wantPicture) {
            std::vector<char> data;
            const DCP_Status read = DownloadPicture(session, index, record->size, label, &data, &what);
            if (Interrupted()) break;
            if (read != DCP_OK) {
                Err("%s: %s: %s\n", label.c_str(), what.c_str(), module.Message(read).c_str());
                PrintSimulatorMessages("  ");
                ++pictures.failed;
            } else {
                DestinationFile::Outcome written = picture.Write(data.data(), data.size(), &why);
                if (written == DestinationFile::Outcome::kDone) written = picture.Commit(&why);
                if (written == DestinationFile::Outcome::kInterrupted) break;
                if (written == DestinationFile::Outcome::kDone) bytes += data.size();
                CountOutcome(written, label, "the picture", why, &pictures);
            }
        }

        if (wantThumbnail) {
            const size_t length = ThumbnailLength(record->thumbnail);
            if (thumbnailStatus != DCP_OK) {
                Err("%s: cannot read the thumbnail: %s\n", label.c_str(), module.Message(thumbnailStatus).c_str());
                PrintSimulatorMessages("  ");
                ++thumbs.failed;
            } else if (length == 0) {
                Err("%s: the thumbnail is in a format whose length cannot be told; not saved\n", label.c_str());
                ++thumbs.failed;
            } else {
                DestinationFile::Outcome written = thumbnail.Write(record->thumbnail, length, &why);
                if (written == DestinationFile::Outcome::kDone) written = thumbnail.Commit(&why);
                if (written == DestinationFile::Outcome::kInterrupted) break;
                CountOutcome(written, label, "the thumbnail", why, &thumbs);
            }
        }
    }
    const double seconds = (GetTickCount() - started) / 1000.0;
    const int notReached = count - pictures.saved - pictures.skipped - pictures.failed;
    Out("%d of %ld pictures saved to %s (%llu bytes in %.1f s)", pictures.saved, static_cast<long>(count),
        folder.c_str(), bytes, seconds);
    if (pictures.skipped) Out(", %d skipped (already there)", pictures.skipped);
    if (pictures.failed) Out(", %d failed", pictures.failed);
    if (notReached > 0) Out(", %d not saved (interrupted)", notReached);
    Out(".\n");
    if (thumbnails)
        Out("Thumbnails: %d saved, %d skipped (already there), %d failed.\n", thumbs.saved, thumbs.skipped,
            thumbs.failed);
    if (Interrupted()) return kExitInterrupted;
    const bool closed = session.Close();
    return pictures.failed == 0 && thumbs.failed == 0 && closed ? kExitOk : kExitFailed;
}
