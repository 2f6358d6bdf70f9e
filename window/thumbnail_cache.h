// The decoded thumbnails the grid holds: an image list whose slots hold the
// pictures most recently shown, at most a byte budget's worth (64 MB by
// default); the least recently used makes room for the next. Slot 0 shows a
// thumbnail still coming, slot 1 one that cannot be shown. The window's
// thread only.
#pragma once

#include <windows.h>
#include <commctrl.h>

#include <cstddef>
#include <list>
#include <unordered_map>
#include <vector>

class ThumbnailCache {
public:
    static constexpr int kLoadingSlot = 0;
    static constexpr int kNoPreviewSlot = 1;
    static constexpr std::size_t kDefaultBudget = 64u * 1024 * 1024;

    ThumbnailCache(int width, int height, std::size_t budget = kDefaultBudget);
    ~ThumbnailCache();
    ThumbnailCache(const ThumbnailCache&) = delete;
    ThumbnailCache& operator=(const ThumbnailCache&) = delete;

    bool Create();
    HIMAGELIST Images() const { return images_; }
    int Width() const { return width_; }
    int Height() const { return height_; }

    // The picture's slot, now the most recently used; -1 when none is held.
    int Find(int index);
    // Holds `bitmap` (copied; null: the picture cannot be shown) as the
    // picture's thumbnail; returns its slot.
    int Store(int index, HBITMAP bitmap);
    // Forgets every picture (they were listed anew).
    void Clear();

    std::size_t Bytes() const { return held_.size() * SlotBytes(); }
    std::size_t SlotBytes() const { return static_cast<std::size_t>(width_) * height_ * 4; }

private:
    struct Held {
        int slot;
        std::list<int>::iterator use;
    };
    int FreeSlot();

    int width_, height_;
    std::size_t budget_;
    HIMAGELIST images_ = nullptr;
    std::list<int> uses_;  // picture indices, most recent first
    std::unordered_map<int, Held> held_;
    std::unordered_map<int, bool> unshowable_;
    std::vector<int> freeSlots_;
};
