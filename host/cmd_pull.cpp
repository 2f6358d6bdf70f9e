#include <windows.h>

#include <cstdio>
#include <set>

#include "camera_session.h"
#include "commands.h"
#include "file_names.h"
#include "picture_download.h"
#include "picture_record_owner.h"
#include "picture_text.h"
#include "progress_bar.h"

namespace {

BOOL WINAPI StopOnCtrlC(DWORD event) {
    if (event == CTRL_C_EVENT || event == CTRL_BREAK_EVENT) {
        ProgressBar::interrupted = true;
        return TRUE;
    }
    return FALSE;
}

// Two camera names may turn into one file name once made safe: later ones
// get "-2", "-3" ... before the extension.
std::string UniqueName(const std::string& name, std::set<std::string>* taken) {
    std::string candidate = name;
    const std::string::size_type dot = name.rfind('.');
    const std::string stem = dot == std::string::npos || dot == 0 ? name : name.substr(0, dot);
    const std::string extension = dot == std::string::npos || dot == 0 ? "" : name.substr(dot);
    for (int n = 2;; ++n) {
        std::string key = candidate;
        for (char& c : key) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        if (taken->insert(key).second) return candidate;
        candidate = stem + "-" + std::to_string(n) + extension;
    }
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
    const DWORD attributes = GetFileAttributesA(folder.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) {
        if (!CreateDirectoryA(folder.c_str(), nullptr)) {
            std::fprintf(stderr, "tessaly-host: cannot create the folder %s; check the path and your rights\n",
                         folder.c_str());
            return kExitFailed;
        }
    } else if (!(attributes & FILE_ATTRIBUTE_DIRECTORY)) {
        std::fprintf(stderr, "tessaly-host: %s is a file, not a folder; name a folder to download into\n",
                     folder.c_str());
        return kExitFailed;
    }
    SetConsoleCtrlHandler(StopOnCtrlC, TRUE);

    CameraSession session(module);
    Listing listing(session, session.OpenAndList());
    if (!listing) return kExitFailed;

    const int32_t count = listing->count;
    int saved = 0, skipped = 0, failed = 0;
    unsigned long long bytes = 0;
    std::set<std::string> taken;
    const DWORD started = GetTickCount();
    for (int32_t i = 0; i < count && !ProgressBar::interrupted; ++i) {
        const int index = listing->indices[i];
        const char* cameraName = listing->entries[i].name ? listing->entries[i].name : "";
        const std::string fileName = UniqueName(SafeFileName(cameraName, "picture-" + std::to_string(index)), &taken);
        const std::string path = JoinPath(folder, fileName);
        char label[64];
        std::snprintf(label, sizeof label, "[%d/%ld] %s", static_cast<int>(i + 1), static_cast<long>(count),
                      fileName.c_str());
        if (!force && FileExists(path)) {
            std::fprintf(stderr, "%s: exists, skipped (use --force to replace)\n", label);
            ++skipped;
            continue;
        }
        PictureRecord record(module);
        std::vector<char> data;
        std::string what;
        const DCP_Status status = DownloadPicture(session, index, label, thumbnails, record.Receive(), &data, &what);
        if (status != DCP_OK) {
            std::fprintf(stderr, "%s: %s: %s\n", label, what.c_str(), module.Message(status).c_str());
            ++failed;
            continue;
        }
        std::string why;
        if (!WriteFileWhole(path, data.data(), data.size(), force, &why)) {
            std::fprintf(stderr, "%s: %s\n", label, why.c_str());
            ++failed;
            continue;
        }
        if (thumbnails) {
            const size_t length = ThumbnailLength(record->thumbnail);
            const std::string thumbPath = JoinPath(folder, fileName + ".thumb.bmp");
            if (length == 0) {
                std::fprintf(stderr, "%s: thumbnail in an unknown format, not saved\n", label);
            } else if (!WriteFileWhole(thumbPath, record->thumbnail, length, force, &why)) {
                std::fprintf(stderr, "%s: %s\n", label, why.c_str());
                ++failed;
                continue;
            }
        }
        ++saved;
        bytes += data.size();
    }
    const double seconds = (GetTickCount() - started) / 1000.0;
    const int notReached = ProgressBar::interrupted ? count - saved - skipped - failed : 0;
    std::printf("%d of %ld pictures saved to %s (%llu bytes in %.1f s)", saved, static_cast<long>(count),
                folder.c_str(), bytes, seconds);
    if (skipped) std::printf(", %d skipped (already there)", skipped);
    if (failed) std::printf(", %d failed", failed);
    if (notReached) std::printf(", %d not reached (interrupted)", notReached);
    std::printf(".\n");
    const bool closed = session.Close();
    return failed == 0 && notReached == 0 && closed ? kExitOk : kExitFailed;
}
