#include "picture_download.h"

#include <new>

#include "progress_bar.h"

DCP_Status DownloadPicture(const CameraSession& session, int index, const std::string& label, bool withThumbnail,
                           DCP_FileInfo** record, std::vector<char>* data, std::string* what) {
    const PluginModule& module = session.Module();
    data->clear();
    DCP_Status status =
        module->GetFileInfo(session.Handle(), index, withThumbnail ? DCP_FLAG_THUMBNAIL : 0, record);
    if (status != DCP_OK) {
        *what = withThumbnail ? "cannot read the picture information or thumbnail" : "cannot read the picture information";
        return status;
    }
    try {
        // The plug-in copies exactly the picture's size into our buffer, which
        // carries no length of its own: it must hold that much.
        data->assign((*record)->size, '\0');
    } catch (const std::bad_alloc&) {
        *what = "not enough memory for a picture of " + std::to_string((*record)->size) + " bytes";
        return DCP_ERROR;
    }
    ProgressBar bar(label);
    static char emptyPicture;
    DCP_FileTransfer transfer = {};
    transfer.destination = data->empty() ? &emptyPicture : data->data();
    transfer.progressFn = &ProgressBar::Report;
    transfer.progressUser = bar.UserValue();
    status = module->GetFile(session.Handle(), index, &transfer);
    if (status != DCP_OK) {
        bar.Finish(ProgressBar::interrupted ? "interrupted" : "failed");
        *what = ProgressBar::interrupted ? "download interrupted" : "cannot download the picture";
        data->clear();
        return status;
    }
    bar.Finish("done");
    return DCP_OK;
}
