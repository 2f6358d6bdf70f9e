#include "picture_download.h"

#include <stdexcept>

#include "interruption.h"
#include "output_level.h"
#include "progress_bar.h"
#include "shown_names.h"

DCP_Status ReadPictureRecord(const CameraSession& session, int index, bool withThumbnail, PictureRecord* record,
                             DCP_Status* thumbnailStatus, std::string* what) {
    *thumbnailStatus = DCP_OK;
    const PluginModule& module = session.Module();
    DCP_Status status =
        module->GetFileInfo(session.Handle(), index, withThumbnail ? DCP_FLAG_THUMBNAIL : 0, record->Receive());
    if (status == DCP_OK) {
        VerboseLine("DCP_GetFileInfo %d: %lu bytes", index, static_cast<unsigned long>(record->Get()->size));
        return DCP_OK;
    }
    // Only a failed thumbnail hands back a camera-library code, with the rest
    // of the record good. DCP_ERROR may be either; asking without the
    // thumbnail tells them apart.
    if (withThumbnail && status != DCP_BAD_PARAM && *record) {
        if (status != DCP_ERROR) {
            *thumbnailStatus = status;
            return DCP_OK;
        }
        record->Reset();
        const DCP_Status plain = module->GetFileInfo(session.Handle(), index, 0, record->Receive());
        if (plain == DCP_OK) {
            *thumbnailStatus = status;
            return DCP_OK;
        }
        status = plain;
    }
    *what = "cannot read the picture information";
    return status;
}

DCP_Status DownloadPicture(const CameraSession& session, int index, uint32_t size, const std::string& prefix,
                           const std::string& name, std::vector<char>* data, std::string* what) {
    data->clear();
    try {
        // The plug-in copies exactly the picture's size into our buffer, which
        // carries no length of its own: it must hold that much.
        data->assign(size, '\0');
    } catch (const std::exception&) {
        // bad_alloc, or length_error for a picture past the largest vector a
        // 32-bit process can have (2 GiB).
        // The tool's own failure: the plug-in's message for DCP_ERROR would be
        // a second, wrong cause.
        *what = "not enough memory for a picture of " + std::to_string(size) + " bytes";
        return DCP_ERROR;
    }
    ProgressBar bar(prefix, ShownName(name), size);
    static char emptyPicture;
    DCP_FileTransfer transfer = {};
    transfer.destination = data->empty() ? &emptyPicture : data->data();
    transfer.progressFn = &ProgressBar::Report;
    transfer.progressUser = bar.UserValue();
    const DCP_Status status = session.Module()->GetFile(session.Handle(), index, &transfer);
    if (status != DCP_OK) {
        bar.Finish(Interrupted() ? "interrupted" : "failed");
        *what = Interrupted() ? "interrupted" : "cannot download the picture: " + session.Module().Message(status);
        data->clear();
        return status;
    }
    bar.Finish("done");
    VerboseLine("DCP_GetFile %d: %lu bytes", index, static_cast<unsigned long>(size));
    return DCP_OK;
}
