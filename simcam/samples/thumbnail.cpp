#include "thumbnail.h"

#include <windows.h>
#include <objidl.h>
#include <gdiplus.h>

#include <algorithm>
#include <memory>

#include "bmp_file.h"
#include "gdiplus_session.h"
#include "unique_owner.h"

namespace simcam {

void FitThumbnail(uint32_t width, uint32_t height, uint32_t* fitWidth, uint32_t* fitHeight) noexcept {
    if (width == 0 || height == 0) {
        *fitWidth = kThumbnailWidth;
        *fitHeight = kThumbnailHeight;
        return;
    }
    const uint64_t w = width;
    const uint64_t h = height;
    if (w * kThumbnailHeight >= h * kThumbnailWidth) {
        *fitWidth = kThumbnailWidth;
        *fitHeight = static_cast<uint32_t>(std::max<uint64_t>(1, (h * kThumbnailWidth + w / 2) / w));
    } else {
        *fitHeight = kThumbnailHeight;
        *fitWidth = static_cast<uint32_t>(std::max<uint64_t>(1, (w * kThumbnailHeight + h / 2) / h));
    }
}

std::vector<uint8_t> ThumbnailOfBitmap(Gdiplus::Bitmap& image) {
    uint32_t width = 0;
    uint32_t height = 0;
    FitThumbnail(image.GetWidth(), image.GetHeight(), &width, &height);

    Gdiplus::Bitmap scaled(static_cast<INT>(width), static_cast<INT>(height), PixelFormat24bppRGB);
    if (scaled.GetLastStatus() != Gdiplus::Ok) return {};
    {
        Gdiplus::Graphics graphics(&scaled);
        graphics.SetInterpolationMode(Gdiplus::InterpolationModeHighQualityBicubic);
        graphics.SetPixelOffsetMode(Gdiplus::PixelOffsetModeHalf);
        if (graphics.DrawImage(&image, 0, 0, static_cast<INT>(width), static_cast<INT>(height)) != Gdiplus::Ok)
            return {};
    }
    return BmpOfBitmap(scaled);
}

std::vector<uint8_t> BmpOfBitmap(Gdiplus::Bitmap& bitmap) {
    const UINT width = bitmap.GetWidth();
    const UINT height = bitmap.GetHeight();
    const Gdiplus::Rect all(0, 0, static_cast<INT>(width), static_cast<INT>(height));
    Gdiplus::BitmapData pixels{};
    if (bitmap.LockBits(&all, Gdiplus::ImageLockModeRead, PixelFormat24bppRGB, &pixels) != Gdiplus::Ok) return {};
    std::vector<uint8_t> bmp;
    if (pixels.Stride > 0) {
        bmp =
            MakeBmpFile(width, height, static_cast<const uint8_t*>(pixels.Scan0), static_cast<uint32_t>(pixels.Stride));
    }
    bitmap.UnlockBits(&pixels);
    return bmp;
}

Thumbnail ThumbnailOfFile(const std::wstring& path, std::wstring* problem) {
    Thumbnail result;
    if (!GdiplusReady()) {
        *problem = L"GDI+, which makes the thumbnails, is not available";
        return result;
    }
    Gdiplus::Bitmap image(path.c_str());
    const Gdiplus::Status status = image.GetLastStatus();
    if (status != Gdiplus::Ok || image.GetWidth() == 0 || image.GetHeight() == 0) {
        *problem = L"its image cannot be decoded (GDI+ status " + std::to_wstring(static_cast<int>(status)) + L")";
        return result;
    }
    result.bmp = ThumbnailOfBitmap(image);
    if (result.bmp.empty()) {
        *problem = L"GDI+ could not scale its image";
        return result;
    }
    result.imageWidth = image.GetWidth();
    result.imageHeight = image.GetHeight();
    return result;
}

}  // namespace simcam
