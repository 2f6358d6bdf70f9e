// The list view that shows the camera's pictures: virtual (LVS_OWNERDATA),
// so it asks only for the items on screen and 10,000 pictures list at once;
// thumbnails with name and camera time in icon view, or a details list of
// name, size, time and pixel size. It holds no pictures of its own: the
// main window answers its questions from its listing.
#pragma once

#include <windows.h>
#include <commctrl.h>

#include <string>
#include <vector>

#include "camera_connection.h"
#include "thumbnail_cache.h"

class PictureGrid {
public:
    bool Create(HWND parent, HINSTANCE instance, HIMAGELIST thumbnails, int thumbWidth, int thumbHeight);
    HWND Handle() const { return list_; }

    void ShowDetails(bool details);
    bool Details() const { return details_; }

    // A new listing of `count` pictures; selection and scroll start afresh.
    void SetCount(int count);
    // One picture's look changed (its record or thumbnail came).
    void Redraw(int item);

    void SelectAll();
    std::vector<int> Selected() const;  // item numbers, ascending
    int SelectedCount() const;

    // Fills in what the list view asks of an item.
    void Answer(NMLVDISPINFOW* info, const PictureEntry& picture, int imageSlot) const;

private:
    HWND list_ = nullptr;
    bool details_ = false;
};
