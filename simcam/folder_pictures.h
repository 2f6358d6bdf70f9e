// A folder of image files seen as a camera's pictures (SimCam_LoadFolder).
#pragma once

#include <vector>

#include "picture_store.h"

namespace simcam {

// The folder's image files (.jpg .jpeg .png .bmp .tif .tiff, in any case),
// in name order (case-insensitive, ties broken case-sensitively). Each
// picture is named as its file, sized by it, timed by its last-write time as
// local time (a camera's clock knows no time zone), carries the file's bytes
// as its image and a thumbnail made from them. Sub-folders, other files, and
// files that cannot be read or exceed 4 GiB are left out. False when the
// folder itself cannot be read.
bool ReadFolderPictures(const char* folder, std::vector<Picture>* pictures);

}  // namespace simcam
