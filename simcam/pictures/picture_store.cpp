#include "picture_store.h"

#include <algorithm>
#include <utility>

namespace simcam {

PictureHandle PictureStore::Add(Picture picture) {
    const PictureHandle handle = next_;
    order_.push_back(handle);
    try {
        pictures_.emplace(handle, std::move(picture));
    } catch (...) {
        order_.pop_back();
        throw;
    }
    ++next_;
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
    if (pictures_.erase(handle) == 0) return false;
    order_.erase(std::lower_bound(order_.begin(), order_.end(), handle));
    return true;
}

void PictureStore::CopyHandles(PictureHandle* out) const noexcept { std::copy(order_.begin(), order_.end(), out); }

}  // namespace simcam
