/*
 * Picture bytes go into a memory stream, from there into an IPicture, and are then drawn onto a
 * Canvas whose bitmap is handed to the caller. Placeholders are drawn on the same kind of Canvas,
 * so both results have the same size and format. Each failure on the way gives an empty bitmap,
 * and the owners release whatever was made until then.
 */
#include "thumbnail_image.h"

#include <ole2.h>
#include <olectl.h>

#include <cstring>

namespace {

using UniqueDc = common::UniqueOwner<common::NullIsInvalid<HDC, &DeleteDC>>;
using UniqueGlobal = common::UniqueOwner<common::NullIsInvalid<HGLOBAL, &GlobalFree>>;
using UniqueBrush = common::UniqueOwner<common::NullIsInvalid<HBRUSH, &DeleteObject>>;
using UniquePen = common::UniqueOwner<common::NullIsInvalid<HPEN, &DeleteObject>>;

// A top-down 32-bit bitmap of the cell's size, selected into a memory DC,
// filled with the window colour.
struct Canvas {
    Canvas(int width, int height) {
        BITMAPINFO info = {};
        info.bmiHeader.biSize = sizeof info.bmiHeader;
        info.bmiHeader.biWidth = width;
        // A negative height makes the rows run top-down.
        info.bmiHeader.biHeight = -height;
        info.bmiHeader.biPlanes = 1;
        info.bmiHeader.biBitCount = 32;
        info.bmiHeader.biCompression = BI_RGB;
        void* bits = nullptr;
        bitmap.Reset(CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0));
        dc.Reset(CreateCompatibleDC(nullptr));
        if (!bitmap || !dc) return;
        previous = SelectObject(dc.Get(), bitmap.Get());
        const RECT all = {0, 0, width, height};
        FillRect(dc.Get(), &all, GetSysColorBrush(COLOR_WINDOW));
    }
    ~Canvas() {
        // GDI does not delete a bitmap that is still selected into a DC, so the DC's first bitmap
        // goes back before the members are released.
        if (previous != nullptr) SelectObject(dc.Get(), previous);
    }
    Canvas(const Canvas&) = delete;
    Canvas& operator=(const Canvas&) = delete;
    bool Ready() const { return bitmap && dc; }
    // The bitmap leaves the DC before it is handed over, so the caller can select or delete it.
    // Clearing `previous` keeps the destructor from selecting again.
    UniqueBitmap Take() {
        if (previous != nullptr) SelectObject(dc.Get(), previous);
        previous = nullptr;
        return std::move(bitmap);
    }

    UniqueBitmap bitmap;
    UniqueDc dc;
    HGDIOBJ previous = nullptr;
};

common::UniqueCom<IPicture> LoadPicture(const void* block, std::size_t size) {
    common::UniqueCom<IPicture> picture;
    if (block == nullptr || size == 0) return picture;
    // CreateStreamOnHGlobal needs movable memory, which has to be locked to get an address for the
    // copy.
    UniqueGlobal memory(GlobalAlloc(GMEM_MOVEABLE, size));
    if (!memory) return picture;
    void* copy = GlobalLock(memory.Get());
    if (copy == nullptr) return picture;
    std::memcpy(copy, block, size);
    GlobalUnlock(memory.Get());
    common::UniqueStream stream;
    // The stream frees the memory when it goes.
    if (FAILED(CreateStreamOnHGlobal(memory.Get(), TRUE, stream.Receive()))) return picture;
    // The stream owns the memory from here on, so giving it up prevents a second free. Had the
    // stream not been made, `memory` would still free it.
    static_cast<void>(memory.Detach());
    void* loaded = nullptr;
    // The size is passed because GlobalAlloc may round the block up, leaving the stream longer
    // than the picture.
    if (SUCCEEDED(OleLoadPicture(stream.Get(), static_cast<LONG>(size), FALSE, IID_IPicture, &loaded)))
        picture.Reset(static_cast<IPicture*>(loaded));
    return picture;
}

}  // namespace

UniqueBitmap DecodeThumbnail(const void* block, std::size_t size, int width, int height) {
    common::UniqueCom<IPicture> picture = LoadPicture(block, size);
    if (!picture) return UniqueBitmap();
    OLE_XSIZE_HIMETRIC hmWidth = 0;
    OLE_YSIZE_HIMETRIC hmHeight = 0;
    if (FAILED(picture->get_Width(&hmWidth)) || FAILED(picture->get_Height(&hmHeight)) || hmWidth <= 0 || hmHeight <= 0)
        return UniqueBitmap();
    // Scaled to fit, shape kept: the longer side meets the cell's.
    int drawWidth = width, drawHeight = static_cast<int>(static_cast<double>(width) * hmHeight / hmWidth);
    // Fitted to the width first, then to the height if that is too tall. In a 160 x 120 cell, a
    // 3000 x 4000 picture would be 213 high, so it becomes 90 x 120 and is drawn 35 pixels from
    // the left.
    if (drawHeight > height) {
        drawHeight = height;
        drawWidth = static_cast<int>(static_cast<double>(height) * hmWidth / hmHeight);
    }
    // A very long, thin picture can round down to 0 pixels, so at least one is drawn.
    if (drawWidth < 1) drawWidth = 1;
    if (drawHeight < 1) drawHeight = 1;
    Canvas canvas(width, height);
    if (!canvas.Ready()) return UniqueBitmap();
    SetStretchBltMode(canvas.dc.Get(), HALFTONE);
    // HALFTONE stretching needs the brush origin set again after the mode is chosen, or the
    // brushes may be misaligned.
    SetBrushOrgEx(canvas.dc.Get(), 0, 0, nullptr);
    // IPicture's source rectangle runs bottom-up in HIMETRIC.
    if (FAILED(picture->Render(canvas.dc.Get(), (width - drawWidth) / 2, (height - drawHeight) / 2, drawWidth,
                               drawHeight, 0, hmHeight, hmWidth, -hmHeight, nullptr)))
        return UniqueBitmap();
    return canvas.Take();
}

UniqueBitmap PlaceholderThumbnail(int width, int height, bool loading) {
    Canvas canvas(width, height);
    if (!canvas.Ready()) return UniqueBitmap();
    HDC dc = canvas.dc.Get();
    const int inset = width / 8;
    const RECT frame = {inset, inset, width - inset, height - inset};
    UniqueBrush face(CreateSolidBrush(GetSysColor(loading ? COLOR_BTNFACE : COLOR_3DLIGHT)));
    FillRect(dc, &frame, face.Get());
    UniquePen pen(CreatePen(PS_SOLID, 1, GetSysColor(COLOR_GRAYTEXT)));
    const HGDIOBJ oldPen = SelectObject(dc, pen.Get());
    // The hollow brush makes Rectangle draw only the outline and leave the face filled above.
    const HGDIOBJ oldBrush = SelectObject(dc, GetStockObject(NULL_BRUSH));
    Rectangle(dc, frame.left, frame.top, frame.right, frame.bottom);
    if (!loading) {
        // A picture that cannot be shown: the frame crossed.
        MoveToEx(dc, frame.left, frame.top, nullptr);
        // Rectangle leaves out its right and bottom edges, so the last pixels of the frame lie at
        // right - 1 and bottom - 1.
        LineTo(dc, frame.right - 1, frame.bottom - 1);
        MoveToEx(dc, frame.right - 1, frame.top, nullptr);
        LineTo(dc, frame.left, frame.bottom - 1);
    }
    // The pen must be out of the DC before its owner deletes it.
    SelectObject(dc, oldBrush);
    SelectObject(dc, oldPen);
    return canvas.Take();
}
