#include "sample_images.h"

#include <windows.h>
#include <objidl.h>
#include <gdiplus.h>

#include <memory>
#include <mutex>

#include "bmp_file.h"
#include "gdiplus_session.h"
#include "thumbnail.h"
#include "unique_owner.h"

namespace simcam {

namespace {

using Gdiplus::Color;

// A landscape that differs per index: sky, sun, two hills and a house.
void DrawScene(Gdiplus::Graphics& graphics, std::size_t index) {
    const INT w = kSampleWidth;
    const INT h = kSampleHeight;
    const BYTE shift = static_cast<BYTE>(index * 50);
    Gdiplus::LinearGradientBrush sky(Gdiplus::Point(0, 0), Gdiplus::Point(0, h * 2 / 3),
                                     Color(255, 40 + shift / 2, 90, 200 - shift / 2), Color(255, 200, 220, 250));
    graphics.FillRectangle(&sky, 0, 0, w, h);

    Gdiplus::SolidBrush sun(Color(255, 255, 210 - shift / 3, 60));
    graphics.FillEllipse(&sun, 80 + static_cast<INT>(index) * 120, 50, 90, 90);

    Gdiplus::SolidBrush farHill(Color(255, 60, 130 + shift / 4, 70));
    const Gdiplus::Point ridge[] = {{0, h * 2 / 3}, {w / 3, h / 2}, {w * 2 / 3, h * 3 / 5}, {w, h / 2}, {w, h}, {0, h}};
    graphics.FillPolygon(&farHill, ridge, 6);
    Gdiplus::SolidBrush nearHill(Color(255, 40, 100, 40 + shift / 3));
    graphics.FillEllipse(&nearHill, -w / 4, h * 3 / 4, w * 3 / 2, h / 2);

    Gdiplus::SolidBrush wall(Color(255, 230, 200, 160));
    Gdiplus::SolidBrush roof(Color(255, 160, 50 + shift / 2, 40));
    const INT x = 140 + static_cast<INT>(index % 3) * 130;
    graphics.FillRectangle(&wall, x, h * 3 / 5, 110, 80);
    const Gdiplus::Point top[] = {{x - 15, h * 3 / 5}, {x + 55, h * 3 / 5 - 60}, {x + 125, h * 3 / 5}};
    graphics.FillPolygon(&roof, top, 3);
}

// The stream's whole content as bytes.
SharedBytes StreamBytes(IStream* stream) {
    STATSTG stat{};
    const LARGE_INTEGER start{};
    if (FAILED(stream->Stat(&stat, STATFLAG_NONAME)) || stat.cbSize.QuadPart == 0 ||
        stat.cbSize.QuadPart > 0x7FFFFFFF || FAILED(stream->Seek(start, STREAM_SEEK_SET, nullptr)))
        return nullptr;
    auto bytes = std::make_shared<std::vector<uint8_t>>(static_cast<std::size_t>(stat.cbSize.QuadPart));
    ULONG read = 0;
    if (FAILED(stream->Read(bytes->data(), static_cast<ULONG>(bytes->size()), &read)) || read != bytes->size())
        return nullptr;
    return bytes;
}

// The scene drawn again at thumbnail size: with Wine's GDI+ that is several
// times quicker than scaling the full image down.
std::vector<uint8_t> DrawThumbnail(std::size_t index) {
    Gdiplus::Bitmap bitmap(kThumbnailWidth, kThumbnailHeight, PixelFormat24bppRGB);
    if (bitmap.GetLastStatus() != Gdiplus::Ok) return {};
    {
        Gdiplus::Graphics graphics(&bitmap);
        graphics.SetSmoothingMode(Gdiplus::SmoothingModeAntiAlias);
        graphics.ScaleTransform(static_cast<Gdiplus::REAL>(kThumbnailWidth) / kSampleWidth,
                                static_cast<Gdiplus::REAL>(kThumbnailHeight) / kSampleHeight);
        DrawScene(graphics, index);
    }
    return BmpOfBitmap(bitmap);
}

bool DrawSample(std::size_t index, const CLSID& jpegEncoder, SampleImage* sample) {
    Gdiplus::Bitmap bitmap(kSampleWidth, kSampleHeight, PixelFormat24bppRGB);
    if (bitmap.GetLastStatus() != Gdiplus::Ok) return false;
    {
        Gdiplus::Graphics graphics(&bitmap);
        graphics.SetSmoothingMode(Gdiplus::SmoothingModeAntiAlias);
        DrawScene(graphics, index);
    }
    common::UniqueStream stream;
    if (FAILED(CreateStreamOnHGlobal(nullptr, TRUE, stream.Receive()))) return false;
    SharedBytes jpeg;
    if (bitmap.Save(stream.Get(), &jpegEncoder, nullptr) == Gdiplus::Ok) jpeg = StreamBytes(stream.Get());
    std::vector<uint8_t> thumbnail = DrawThumbnail(index);
    if (!jpeg || thumbnail.empty()) return false;
    sample->jpeg = PictureBytes::Shared(std::move(jpeg));
    sample->thumbnail = PictureBytes::Shared(std::make_shared<const std::vector<uint8_t>>(std::move(thumbnail)));
    sample->width = kSampleWidth;
    sample->height = kSampleHeight;
    return true;
}

SampleImage MakeSample(std::size_t index) {
    SampleImage sample{};
    CLSID jpegEncoder{};
    if (GdiplusReady() && FindEncoder(L"image/jpeg", &jpegEncoder) && DrawSample(index, jpegEncoder, &sample))
        return sample;
    constexpr uint32_t kTypicalJpegSize = 24 * 1024;
    const std::vector<uint8_t> placeholder = PlaceholderBmp();
    return {PictureBytes::Pattern(kTypicalJpegSize),
            PictureBytes::Copy(placeholder.data(), static_cast<uint32_t>(placeholder.size())), kSampleWidth,
            kSampleHeight};
}

}  // namespace

const SampleImage& SampleImageAt(std::size_t index) {
    static std::once_flag drawn[kSampleImageCount];
    static SampleImage samples[kSampleImageCount];
    std::call_once(drawn[index], [index] { samples[index] = MakeSample(index); });
    return samples[index];
}

}  // namespace simcam
