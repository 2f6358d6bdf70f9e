/*
 * A held picture is recorded in three places that change together: its slot in the image list, its
 * entry in held_ and its node in uses_, whose order decides which goes first. Create must come
 * before Store, as it makes the list and its two fixed images. Given a bitmap, Store asks Find for
 * an existing slot, then FreeSlot for one to reuse.
 */
#include "thumbnail_cache.h"

#include "thumbnail_image.h"

ThumbnailCache::ThumbnailCache(int width, int height, std::size_t budget)
    : width_(width), height_(height), budget_(budget) {}

ThumbnailCache::~ThumbnailCache() {
    if (images_ != nullptr) ImageList_Destroy(images_);
}

bool ThumbnailCache::Create() {
    images_ = ImageList_Create(width_, height_, ILC_COLOR32, 64, 64);
    if (images_ == nullptr) return false;
    const UniqueBitmap loading = PlaceholderThumbnail(width_, height_, true);
    const UniqueBitmap none = PlaceholderThumbnail(width_, height_, false);
    return ImageList_Add(images_, loading.Get(), nullptr) == kLoadingSlot &&
           ImageList_Add(images_, none.Get(), nullptr) == kNoPreviewSlot;
}

int ThumbnailCache::Find(int index) {
    if (unshowable_.count(index) != 0) return kNoPreviewSlot;
    const auto found = held_.find(index);
    if (found == held_.end()) return -1;
    uses_.splice(uses_.begin(), uses_, found->second.use);
    return found->second.slot;
}

int ThumbnailCache::FreeSlot() {
    if (!freeSlots_.empty()) {
        const int slot = freeSlots_.back();
        freeSlots_.pop_back();
        return slot;
    }
    // One picture is held even if the budget is below a slot's size. At 160 x 120 a slot counts
    // 76,800 bytes, so 64 MB holds 873 pictures and the 874th takes the oldest one's slot.
    if ((held_.size() + 1) * SlotBytes() <= budget_ || held_.empty()) return -1;  // a new slot
    const int oldest = uses_.back();
    uses_.pop_back();
    const int slot = held_[oldest].slot;
    held_.erase(oldest);
    return slot;
}

int ThumbnailCache::Store(int index, HBITMAP bitmap) {
    if (bitmap == nullptr) {
        unshowable_[index] = true;
        return kNoPreviewSlot;
    }
    const int known = Find(index);
    if (known >= 0 && known != kNoPreviewSlot) {
        ImageList_Replace(images_, known, bitmap, nullptr);
        return known;
    }
    int slot = FreeSlot();
    if (slot < 0) {
        slot = ImageList_Add(images_, bitmap, nullptr);
        if (slot < 0) return kNoPreviewSlot;
    } else if (!ImageList_Replace(images_, slot, bitmap, nullptr)) {
        // No picture holds this slot now, so it is kept for the next Store.
        freeSlots_.push_back(slot);
        return kNoPreviewSlot;
    }
    uses_.push_front(index);
    held_[index] = Held{slot, uses_.begin()};
    return slot;
}

void ThumbnailCache::Clear() {
    uses_.clear();
    held_.clear();
    unshowable_.clear();
    freeSlots_.clear();
    if (images_ != nullptr) ImageList_SetImageCount(images_, 2);
}
