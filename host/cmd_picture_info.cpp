#include <cstdio>

#include "camera_session.h"
#include "commands.h"
#include "file_names.h"
#include "picture_record_owner.h"
#include "picture_text.h"

int RunPictureInfo(const PluginModule& module, const Args& args) {
    std::string indexArg, thumbnailFile;
    bool force = false;
    for (size_t i = 0; i < args.size(); ++i) {
        if (args[i] == "--thumbnail") {
            if (i + 1 >= args.size()) return UsageError("--thumbnail needs a file name");
            thumbnailFile = args[++i];
        } else if (args[i] == "--force") {
            force = true;
        } else if (args[i].rfind("--", 0) == 0) {
            return UsageError("unknown option '" + args[i] + "' for info");
        } else if (indexArg.empty()) {
            indexArg = args[i];
        } else {
            return UsageError("info takes one picture index");
        }
    }

    int index = 0;
    if (!ParsePictureIndex(indexArg, &index)) return kExitUsage;
    CameraSession session(module);
    Listing listing(session, session.OpenAndList());
    if (!listing) return kExitFailed;
    if (!PictureInListing(index, *listing)) return kExitFailed;

    PictureRecord record(module);
    const int32_t flags = thumbnailFile.empty() ? 0 : DCP_FLAG_THUMBNAIL;
    const DCP_Status status = module->GetFileInfo(session.Handle(), index, flags, record.Receive());
    const DCP_FileInfo& entry = listing->entries[index - 1];
    std::printf("Picture %d: %s\n", index, entry.name ? entry.name : "");
    if (status != DCP_OK && status != DCP_ERROR && status != DCP_BAD_PARAM && record) {
        // The thumbnail read failed; the rest of the record is good.
        PrintPictureRecord(*record.Get());
        session.Report("cannot read the thumbnail", status);
        return kExitFailed;
    }
    if (status != DCP_OK) {
        session.Report("cannot read the picture information", status);
        return kExitFailed;
    }
    PrintPictureRecord(*record.Get());

    if (!thumbnailFile.empty()) {
        const size_t length = ThumbnailLength(record->thumbnail);
        if (length == 0) {
            std::fprintf(stderr, "tessaly-host: the camera's thumbnail is in a format whose length cannot be told; "
                                 "nothing written\n");
            return kExitFailed;
        }
        std::string why;
        if (!WriteFileWhole(thumbnailFile, record->thumbnail, length, force, &why)) {
            std::fprintf(stderr, "tessaly-host: %s\n", why.c_str());
            return kExitFailed;
        }
        std::printf("Thumbnail written to %s (%zu bytes).\n", thumbnailFile.c_str(), length);
    }
    return session.Close() ? kExitOk : kExitFailed;
}
