// Downloading one picture into memory through DCP_GetFileInfo (for its size)
// and DCP_GetFile (with a progress bar).
#pragma once

#include <string>
#include <vector>

#include "camera_session.h"

// Fills `data`; prints the bar on stderr. On failure returns the status and
// leaves `data` empty. `record` receives the picture record (with thumbnail
// when asked), owned by the caller's PictureRecord.
DCP_Status DownloadPicture(const CameraSession& session, int index, const std::string& label, bool withThumbnail,
                           DCP_FileInfo** record, std::vector<char>* data, std::string* what);
