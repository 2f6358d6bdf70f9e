// Thumbnails of pictures, as BMP files scaled to fit 160 by 120 pixels.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace Gdiplus {
class Bitmap;
}

namespace simcam {

struct Thumbnail {
    std::vector<uint8_t> bmp;
    uint32_t imageWidth = 0;  // of the decoded image; 0 when it could not be decoded
    uint32_t imageHeight = 0;
};

// The largest size with the image's proportions that fits 160 by 120 (small
// images are scaled up, as a camera's thumbnails all have one size class).
void FitThumbnail(uint32_t width, uint32_t height, uint32_t* fitWidth, uint32_t* fitHeight) noexcept;

// The bitmap as a BMP file, as it stands; empty when GDI+ refuses.
std::vector<uint8_t> BmpOfBitmap(Gdiplus::Bitmap& bitmap);

// The thumbnail of a decoded image; empty when GDI+ refuses.
std::vector<uint8_t> ThumbnailOfBitmap(Gdiplus::Bitmap& image);

// The thumbnail of an image file in any format GDI+ reads, and the image's
// pixel size. When it cannot be decoded, bmp is empty and *problem says why.
Thumbnail ThumbnailOfFile(const std::wstring& path, std::wstring* problem);

}  // namespace simcam
