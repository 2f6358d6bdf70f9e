// The pictures the simulated camera holds, in the order it lists them.
//
// Handles come from one counter that only rises, for the life of the loaded
// library (a reset or a new folder does not restart it), so a handle is
// never reused: a handle kept past a deletion or a reset names no picture
// rather than another one. Because every new picture takes a higher handle
// than all before it, the listing order is kept as a rising vector of
// handles beside a hash index, so that looking a picture up stays O(1) on a
// camera of 100,000 pictures (a tree's nodes no longer fit in the cache).
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "digitacam.h"
#include "folder_file.h"
#include "picture_bytes.h"

namespace simcam {

struct Picture {
    std::string name;
    CameraPictureInfo info{};
    PictureBytes image;
    PictureBytes thumbnail;
    // A sample picture's images are drawn only when first asked for: until
    // then this is its index among the sample images, and image, thumbnail,
    // size and the pixel attributes are still empty. -1 once they are filled
    // in, and for every other picture.
    int32_t sample = -1;
    // A folder picture's file; null for every other picture. Its bytes are
    // read from the file when asked for (image stays empty); its pixel size
    // is read from the file's header when its record is first asked for, and
    // its thumbnail made from the decoded image when first asked for.
    std::shared_ptr<const FolderFile> file;
    bool sized = false;        // the pixel attributes are filled in
    std::wstring noThumbnail;  // once a thumbnail was tried: why there is none; empty when there is one
};

class PictureStore {
public:
    // Appends the picture and returns its new handle.
    PictureHandle Add(Picture picture);
    // Null when the camera holds no picture with that handle.
    const Picture* Find(PictureHandle handle) const;
    Picture* Find(PictureHandle handle);
    bool Remove(PictureHandle handle);
    void Clear() noexcept {
        pictures_.clear();
        order_.clear();
    }

    std::size_t size() const noexcept { return pictures_.size(); }

    // Writes every handle, in listing order, to out[0 .. size()).
    void CopyHandles(PictureHandle* out) const noexcept;

private:
    std::unordered_map<PictureHandle, Picture> pictures_;
    std::vector<PictureHandle> order_;  // rising: the listing order
    PictureHandle next_ = 1001;
};

}  // namespace simcam
