// Reading one picture through the plug-in: its record (DCP_GetFileInfo, with
// the thumbnail when asked) and its data into memory (DCP_GetFile), with the
// plug-in's progress reports turned into bytes for a caller's sink.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "camera_access.h"
#include "plugin_records.h"

// The picture's record into `record`. With `withThumbnail`, a thumbnail the
// camera cannot give does not fail the record: the call still succeeds,
// `thumbnailStatus` holds the thumbnail's failure and the record has none.
// On failure `what` says what could not be read.
DCP_Status ReadPictureRecord(const CameraAccess& camera, int index, bool withThumbnail, PictureRecord* record,
                             DCP_Status* thumbnailStatus, std::string* what);

// Where a download's progress goes. Called from the camera library's thread
// as well as the caller's.
class DownloadSink {
public:
    virtual ~DownloadSink() = default;
    // `bytesDone` of the picture so far; true stops the read.
    virtual bool Progress(uint64_t bytesDone) = 0;
};

// The picture's `size` bytes into `data`. On failure the status, `data`
// empty and `what` the whole reason, the plug-in's message included when the
// plug-in failed ("interrupted" when the sink stopped it). `reports` counts the plug-in's progress reports.
DCP_Status DownloadPicture(const CameraAccess& camera, int index, uint32_t size, DownloadSink* sink,
                           std::vector<char>* data, std::string* what, int* reports = nullptr);
// The same into `destination`, which holds at least `size` bytes (the
// plug-in copies exactly that many there, whatever it held before).
DCP_Status DownloadPictureInto(const CameraAccess& camera, int index, uint32_t size, DownloadSink* sink,
                               char* destination, std::string* what, int* reports = nullptr);
// Why a picture of `size` bytes has no buffer: the tool's own failure, not
// the camera's.
std::string NoMemoryForPicture(uint64_t size);
