#include "picture_download.h"

#include <atomic>
#include <stdexcept>

#include "text_encoding.h"

namespace {

// What the plug-in's progress function is handed, as its user value.
struct ProgressRelay {
    DownloadSink* sink;
    uint64_t total;
    std::atomic<int> reports{0};
    std::atomic<bool> stopped{false};
};

int32_t __stdcall Relay(uint32_t progressUser, uint32_t percent, uint32_t fullScale) {
    auto* relay = reinterpret_cast<ProgressRelay*>(static_cast<uintptr_t>(progressUser));
    if (fullScale != 0 && fullScale != 100) percent = static_cast<uint32_t>(uint64_t{percent} * 100 / fullScale);
    if (percent > 100) percent = 100;
    relay->reports.fetch_add(1);
    // Rounded up, so that a report of 1 % is never 0 bytes.
    const uint64_t bytes = (relay->total * percent + 99) / 100;
    if (relay->sink != nullptr && relay->sink->Progress(bytes)) relay->stopped.store(true);
    return relay->stopped.load() ? 1 : 0;
}

}  // namespace

std::string CameraAccess::Message(DCP_Status status) const {
    char text[256] = {};
    exports->GetError(status, text, sizeof text);
    return common::Utf8FromAnsi(text);
}

DCP_Status ReadPictureRecord(const CameraAccess& camera, int index, bool withThumbnail, PictureRecord* record,
                             DCP_Status* thumbnailStatus, std::string* what) {
    *thumbnailStatus = DCP_OK;
    DCP_Status status = camera.exports->GetFileInfo(camera.connection, index, withThumbnail ? DCP_FLAG_THUMBNAIL : 0,
                                                    record->Receive());
    if (status == DCP_OK) return DCP_OK;
    // Only a failed thumbnail hands back a camera-library code, with the rest
    // of the record good. DCP_ERROR may be either; asking without the
    // thumbnail tells them apart.
    if (withThumbnail && status != DCP_BAD_PARAM && *record) {
        if (status != DCP_ERROR) {
            *thumbnailStatus = status;
            return DCP_OK;
        }
        record->Reset();
        const DCP_Status plain = camera.exports->GetFileInfo(camera.connection, index, 0, record->Receive());
        if (plain == DCP_OK) {
            *thumbnailStatus = status;
            return DCP_OK;
        }
        status = plain;
    }
    *what = "cannot read the picture information";
    return status;
}

std::string NoMemoryForPicture(uint64_t size) {
    return "not enough memory for a picture of " + std::to_string(size) + " bytes";
}

DCP_Status DownloadPicture(const CameraAccess& camera, int index, uint32_t size, DownloadSink* sink,
                           std::vector<char>* data, std::string* what, int* reports) {
    data->clear();
    try {
        // The plug-in copies exactly the picture's size into our buffer, which
        // carries no length of its own: it must hold that much.
        data->assign(size, '\0');
    } catch (const std::exception&) {
        // bad_alloc, or length_error for a picture past the largest vector a
        // 32-bit process can have (2 GiB). The tool's own failure: the
        // plug-in's message for DCP_ERROR would be a second, wrong cause.
        *what = NoMemoryForPicture(size);
        return DCP_ERROR;
    }
    const DCP_Status status = DownloadPictureInto(camera, index, size, sink, data->data(), what, reports);
    if (status != DCP_OK) data->clear();
    return status;
}

DCP_Status DownloadPictureInto(const CameraAccess& camera, int index, uint32_t size, DownloadSink* sink,
                               char* destination, std::string* what, int* reports) {
    ProgressRelay relay{sink, size};
    static char emptyPicture;
    DCP_FileTransfer transfer = {};
    transfer.destination = size == 0 || destination == nullptr ? &emptyPicture : destination;
    transfer.progressFn = &Relay;
    transfer.progressUser = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(&relay));
    const DCP_Status status = camera.exports->GetFile(camera.connection, index, &transfer);
    if (reports != nullptr) *reports = relay.reports.load();
    if (status != DCP_OK) {
        *what = relay.stopped.load() ? "interrupted" : "cannot download the picture: " + camera.Message(status);
        return status;
    }
    return DCP_OK;
}
