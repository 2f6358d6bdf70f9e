/*
 * Shows pictures the list view itself does not know: it is told only how many there are, and for
 * what it is about to draw it sends LVN_GETDISPINFO, which the main window passes to Answer with
 * the picture and an image slot. Create must succeed before the other calls, which talk to its
 * window. details_ decides which text Answer gives, so it has to follow the view shown.
 */
#include "picture_grid.h"

#include "window_ids.h"
#include "wide_text.h"

namespace {

struct Column {
    const wchar_t* title;
    int width;  // in dialog-independent pixels at 96 dpi
    int format;
};

const Column kColumns[] = {
    {L"Name", 220, LVCFMT_LEFT},
    {L"Size", 90, LVCFMT_RIGHT},
    {L"Taken", 150, LVCFMT_LEFT},
    {L"Pixels", 100, LVCFMT_LEFT},
};

// lstrcpynW cuts what does not fit and ends the text with a null: a buffer of 8 takes 7
// characters. The buffer is the list view's own, so it is filled and not replaced.
void CopyText(NMLVDISPINFOW* info, const std::wstring& text) {
    if (info->item.pszText == nullptr || info->item.cchTextMax <= 0) return;
    lstrcpynW(info->item.pszText, text.c_str(), info->item.cchTextMax);
}

std::wstring ColumnText(const PictureEntry& picture, int column) {
    switch (column) {
        case 0:
            return picture.name;
        case 1:
            // Empty until the record has come; the redraw after it fills the cell.
            return picture.hasRecord ? SizeText(picture.size) : std::wstring();
        case 2:
            return picture.hasRecord ? CameraTimeText(picture.time) : std::wstring();
        case 3:
            return picture.width != 0 && picture.height != 0
                       ? Format(L"%u x %u", static_cast<unsigned>(picture.width), static_cast<unsigned>(picture.height))
                       : std::wstring();
        default:
            return std::wstring();
    }
}

}  // namespace

bool PictureGrid::Create(HWND parent, HINSTANCE instance, HIMAGELIST thumbnails, int thumbWidth, int thumbHeight) {
    list_ = CreateWindowExW(
        WS_EX_CLIENTEDGE, WC_LISTVIEWW, L"Pictures",
        WS_CHILD | WS_VISIBLE | WS_TABSTOP | LVS_ICON | LVS_OWNERDATA | LVS_SHOWSELALWAYS | LVS_AUTOARRANGE, 0, 0, 0, 0,
        parent, reinterpret_cast<HMENU>(static_cast<INT_PTR>(IDC_PICTURES)), instance, nullptr);
    if (list_ == nullptr) return false;
    ListView_SetExtendedListViewStyle(list_, LVS_EX_DOUBLEBUFFER | LVS_EX_FULLROWSELECT);
    ListView_SetImageList(list_, thumbnails, LVSIL_NORMAL);
    // Room for the caption's two lines (name, time) under each thumbnail.
    ListView_SetIconSpacing(list_, thumbWidth + thumbWidth / 6, thumbHeight + 52);
    HDC screen = GetDC(nullptr);
    const int dpi = GetDeviceCaps(screen, LOGPIXELSX);
    ReleaseDC(nullptr, screen);
    // The columns are made even though the list starts in icon view, so that ShowDetails only has
    // to switch.
    for (int i = 0; i < static_cast<int>(sizeof kColumns / sizeof kColumns[0]); ++i) {
        LVCOLUMNW column = {};
        column.mask = LVCF_TEXT | LVCF_WIDTH | LVCF_FMT | LVCF_SUBITEM;
        column.pszText = const_cast<wchar_t*>(kColumns[i].title);
        column.cx = MulDiv(kColumns[i].width, dpi, 96);
        column.fmt = kColumns[i].format;
        column.iSubItem = i;
        SendMessageW(list_, LVM_INSERTCOLUMNW, i, reinterpret_cast<LPARAM>(&column));
    }
    return true;
}

void PictureGrid::ShowDetails(bool details) {
    details_ = details;
    SendMessageW(list_, LVM_SETVIEW, details ? LV_VIEW_DETAILS : LV_VIEW_ICON, 0);
    // The style's view bits, for the list views that know no LVM_SETVIEW.
    LONG_PTR style = GetWindowLongPtrW(list_, GWL_STYLE);
    style = (style & ~LVS_TYPEMASK) | (details ? LVS_REPORT : LVS_ICON);
    SetWindowLongPtrW(list_, GWL_STYLE, style);
    InvalidateRect(list_, nullptr, TRUE);
}

void PictureGrid::SetCount(int count) {
    // -1 means all items. The old selection is cleared first, since it goes by item number and
    // would fall on other pictures in the new listing.
    ListView_SetItemState(list_, -1, 0, LVIS_SELECTED | LVIS_FOCUSED);
    ListView_SetItemCountEx(list_, count, 0);
    InvalidateRect(list_, nullptr, TRUE);
}

void PictureGrid::Redraw(int item) { ListView_RedrawItems(list_, item, item); }

void PictureGrid::SelectAll() { ListView_SetItemState(list_, -1, LVIS_SELECTED, LVIS_SELECTED); }

// Each search starts after the item given, so -1 begins at item 0 and the numbers come out
// ascending, which DeleteSelected relies on when it deletes from the last.
std::vector<int> PictureGrid::Selected() const {
    std::vector<int> items;
    for (int item = ListView_GetNextItem(list_, -1, LVNI_SELECTED); item >= 0;
         item = ListView_GetNextItem(list_, item, LVNI_SELECTED))
        items.push_back(item);
    return items;
}

int PictureGrid::SelectedCount() const { return static_cast<int>(ListView_GetSelectedCount(list_)); }

void PictureGrid::Answer(NMLVDISPINFOW* info, const PictureEntry& picture, int imageSlot) const {
    if (info->item.mask & LVIF_TEXT) {
        if (details_) {
            CopyText(info, ColumnText(picture, info->item.iSubItem));
        } else {
            // The icon view has one caption, so the time goes on a second line under the name;
            // without a record it is the name alone.
            const std::wstring time = picture.hasRecord ? CameraTimeText(picture.time) : std::wstring();
            CopyText(info, time.empty() ? picture.name : picture.name + L"\n" + time);
        }
    }
    if (info->item.mask & LVIF_IMAGE) info->item.iImage = imageSlot;
}
