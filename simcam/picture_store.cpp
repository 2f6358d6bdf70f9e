#include "picture_store.h"

#include <utility>

namespace simcam {

PictureHandle PictureStore::Add(Picture picture) {
    const PictureHandle handle = next_++;
    pictures_.emplace_hint(pictures_.end(), handle, std::move(picture));
    return handle;
}

const Picture* PictureStore::Find(PictureHandle handle) const {
    const auto found = pictures_.find(handle);
    return found == pictures_.end() ? nullptr : &found->second;
}

Picture* PictureStore::Find(PictureHandle handle) {
    const auto found = pictures_.find(handle);
    return found == pictures_.end() ? nullptr : &found->second;
}

bool PictureStore::Remove(PictureHandle handle) {
    return pictures_.erase(handle) != 0;
}

void PictureStore::CopyHandles(PictureHandle* out) const noexcept {
    for (const auto& entry : pictures_) {
        *out++ = entry.first;
    }
}

}  // namespace simcam
