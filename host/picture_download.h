// Reading one picture through the plug-in: its record (DCP_GetFileInfo, with
// the thumbnail when asked) and its data into memory (DCP_GetFile, with a
// progress bar).
#pragma once

#include <string>
#include <vector>

#include "camera_session.h"
#include "picture_record_owner.h"

// The picture's record into `record`. With `withThumbnail`, a thumbnail the
// camera cannot give does not fail the record: the call still succeeds,
// `thumbnailStatus` holds the thumbnail's failure and the record has none.
// On failure `what` says what could not be read.
DCP_Status ReadPictureRecord(const CameraSession& session, int index, bool withThumbnail, PictureRecord* record,
                             DCP_Status* thumbnailStatus, std::string* what);

// The picture's `size` bytes into `data`; the bar on stderr, `prefix`
// ("[3/41] ") before the `name` it shows. On failure the status, `data`
// empty and `what` the whole reason, the plug-in's message included when the
// plug-in failed ("interrupted" after Ctrl+C).
DCP_Status DownloadPicture(const CameraSession& session, int index, uint32_t size, const std::string& prefix,
                           const std::string& name, std::vector<char>* data, std::string* what);
