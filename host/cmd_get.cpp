#include <cstdio>

#include "camera_session.h"
#include "commands.h"
#include "file_names.h"
#include "picture_download.h"
#include "picture_record_owner.h"
#include "picture_text.h"

int RunGet(const PluginModule& module, const Args& args) {
    std::vector<std::string> positional;
    bool force = false;
    for (const std::string& arg : args) {
        if (arg == "--force")
            force = true;
        else if (arg.rfind("--", 0) == 0)
            return UsageError("unknown option '" + arg + "' for get");
        else
            positional.push_back(arg);
    }
    if (positional.size() != 2) return UsageError("get takes a picture index and a file name, e.g. 'get 1 out.jpg'");
    const std::string& file = positional[1];
    if (!force && FileExists(file)) {
        std::fprintf(stderr, "tessaly-host: %s exists; use --force to replace it\n", file.c_str());
        return kExitFailed;
    }

    int index = 0;
    if (!ParsePictureIndex(positional[0], &index)) return kExitUsage;
    CameraSession session(module);
    Listing listing(session, session.OpenAndList());
    if (!listing) return kExitFailed;
    if (!PictureInListing(index, *listing)) return kExitFailed;

    const DCP_FileInfo& entry = listing->entries[index - 1];
    PictureRecord record(module);
    std::vector<char> data;
    std::string what;
    const DCP_Status status = DownloadPicture(session, index, entry.name ? entry.name : "picture", false,
                                              record.Receive(), &data, &what);
    if (status != DCP_OK) {
        session.Report(what.c_str(), status);
        return kExitFailed;
    }
    std::string why;
    if (!WriteFileWhole(file, data.data(), data.size(), force, &why)) {
        std::fprintf(stderr, "tessaly-host: %s\n", why.c_str());
        return kExitFailed;
    }
    std::printf("Picture %d (%s) written to %s: %zu bytes.\n", index, entry.name ? entry.name : "", file.c_str(),
                data.size());
    return session.Close() ? kExitOk : kExitFailed;
}
