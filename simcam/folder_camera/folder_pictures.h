// A folder of image files seen as a camera's pictures (SimCam_LoadFolderW).
#pragma once

#include <string>
#include <vector>

#include "picture_store.h"

namespace simcam {

// The image files (.jpg .jpeg .png .bmp .tif .tiff, in any case) under the
// folder, as a camera's pictures: each folder's own files in name order
// (case-insensitive, ties broken case-sensitively), then its subfolders in
// name order, depth first. Only the folder entries are read: each picture
// gets its name (served_names.h), its size, its last-write time as local
// time (a camera's clock knows no time zone) and its file; nothing of its
// contents. Hidden subfolders, a folder reached a second time through a link,
// folders nested too deep and files of 4 GiB or more are left out, each with
// a message; other files are not pictures and are passed over.
// False, with a message saying why, when the folder itself cannot be read.
bool ScanFolder(const wchar_t* folder, std::vector<Picture>* pictures, std::vector<std::wstring>* messages);

}  // namespace simcam
