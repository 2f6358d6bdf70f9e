#include "bmp_file.h"

#include <windows.h>

#include <cstring>

namespace simcam {

std::vector<uint8_t> MakeBmpFile(uint32_t width, uint32_t height, const uint8_t* bgrRows, uint32_t stride) {
    const uint32_t rowBytes = (width * 3 + 3) & ~3u;
    const uint32_t headerBytes = sizeof(BITMAPFILEHEADER) + sizeof(BITMAPINFOHEADER);
    const uint32_t total = headerBytes + rowBytes * height;
    std::vector<uint8_t> file(total, 0);

    BITMAPFILEHEADER fileHeader{};
    fileHeader.bfType = 0x4D42;  // "BM"
    fileHeader.bfSize = total;
    fileHeader.bfOffBits = headerBytes;
    BITMAPINFOHEADER info{};
    info.biSize = sizeof info;
    info.biWidth = static_cast<LONG>(width);
    info.biHeight = static_cast<LONG>(height);  // positive: rows bottom-up
    info.biPlanes = 1;
    info.biBitCount = 24;
    info.biCompression = BI_RGB;
    info.biSizeImage = rowBytes * height;
    std::memcpy(file.data(), &fileHeader, sizeof fileHeader);
    std::memcpy(file.data() + sizeof fileHeader, &info, sizeof info);

    for (uint32_t y = 0; y < height; ++y)
        std::memcpy(file.data() + headerBytes + (height - 1 - y) * rowBytes, bgrRows + y * stride, width * 3);
    return file;
}

std::vector<uint8_t> PlaceholderBmp() {
    constexpr uint32_t stride = kThumbnailWidth * 3;
    std::vector<uint8_t> pixels(stride * kThumbnailHeight, 0xC0);
    for (uint32_t x = 0; x < kThumbnailWidth; ++x) {
        const uint32_t y1 = x * (kThumbnailHeight - 1) / (kThumbnailWidth - 1);
        const uint32_t y2 = kThumbnailHeight - 1 - y1;
        std::memset(&pixels[y1 * stride + x * 3], 0x60, 3);
        std::memset(&pixels[y2 * stride + x * 3], 0x60, 3);
    }
    return MakeBmpFile(kThumbnailWidth, kThumbnailHeight, pixels.data(), stride);
}

}  // namespace simcam
