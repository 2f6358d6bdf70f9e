// A camera's thumbnail block made into a bitmap for the grid, with what
// Windows itself has had since XP: OleLoadPicture (BMP, JPEG, GIF, icons),
// not GDI+, which XP has only through a side-by-side manifest dependency.
// Runs on the camera thread, which has COM set up.
#pragma once

#include <windows.h>

#include <cstddef>

#include "unique_owner.h"

using UniqueBitmap = common::UniqueOwner<common::NullIsInvalid<HBITMAP, &DeleteObject>>;

// The picture in the first `size` bytes of `block` (never read past them),
// scaled to fit `width` x `height` with its shape kept, centred on the
// window colour: a 32-bit bitmap of exactly that size. Empty when the bytes
// are no picture Windows can decode.
UniqueBitmap DecodeThumbnail(const void* block, std::size_t size, int width, int height);

// The stand-in for a picture whose thumbnail is still coming (`loading`) or
// cannot be shown: a frame with a plain mark, of the same size.
UniqueBitmap PlaceholderThumbnail(int width, int height, bool loading);
