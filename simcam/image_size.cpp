#include "image_size.h"

#include <windows.h>
#include <objbase.h>
#include <wincodec.h>

#include "unique_owner.h"

namespace simcam {

namespace {

// COM for the length of one call, on whatever thread the host calls from; a
// thread that already has COM keeps it as it was.
class ComScope {
public:
    ComScope() noexcept : result_(CoInitializeEx(nullptr, COINIT_MULTITHREADED)) {}
    ~ComScope() {
        if (SUCCEEDED(result_)) CoUninitialize();
    }
    ComScope(const ComScope&) = delete;
    ComScope& operator=(const ComScope&) = delete;

private:
    HRESULT result_;
};

// A JPEG file's size from its frame header, walking the segments before it.
// Wine's imaging component decodes a whole JPEG to learn its size (a second
// and a hundred megabytes for a 24-megapixel photograph), so JPEG, the format
// of nearly every camera picture, is read here; every other format goes to
// the imaging component.
enum class JpegSize { kFound, kNotJpeg, kDamaged };

JpegSize JpegSizeOfFile(const std::wstring& path, uint32_t* width, uint32_t* height) {
    const common::UniqueFileHandle file(CreateFileW(path.c_str(), GENERIC_READ,
                                                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                                    OPEN_EXISTING, 0, nullptr));
    auto read = [&](unsigned char* bytes, DWORD count) {
        DWORD got = 0;
        return file && ReadFile(file.Get(), bytes, count, &got, nullptr) && got == count;
    };
    unsigned char start[2];
    if (!read(start, 2) || start[0] != 0xFF || start[1] != 0xD8) return JpegSize::kNotJpeg;
    for (;;) {
        unsigned char marker[4];
        if (!read(marker, 4) || marker[0] != 0xFF) return JpegSize::kDamaged;
        const unsigned length = (marker[2] << 8) | marker[3];
        if (length < 2) return JpegSize::kDamaged;
        // Start-of-frame markers C0 to CF, less C4 (Huffman tables), C8 and
        // CC (arithmetic coding): precision, height, width.
        const unsigned char kind = marker[1];
        if (kind >= 0xC0 && kind <= 0xCF && kind != 0xC4 && kind != 0xC8 && kind != 0xCC) {
            unsigned char frame[5];
            if (length < 7 || !read(frame, 5)) return JpegSize::kDamaged;
            *height = (frame[1] << 8) | frame[2];
            *width = (frame[3] << 8) | frame[4];
            return *width != 0 && *height != 0 ? JpegSize::kFound : JpegSize::kDamaged;
        }
        if (kind == 0xD9 || kind == 0xDA) return JpegSize::kDamaged;  // the image or its end before any frame header
        LARGE_INTEGER skip{};
        skip.QuadPart = length - 2;
        if (!SetFilePointerEx(file.Get(), skip, nullptr, FILE_CURRENT)) return JpegSize::kDamaged;
    }
}

}  // namespace

bool ImageSizeOfFile(const std::wstring& path, uint32_t* width, uint32_t* height) {
    switch (JpegSizeOfFile(path, width, height)) {
        case JpegSize::kFound:
            return true;
        case JpegSize::kDamaged:
            return false;
        case JpegSize::kNotJpeg:
            break;
    }
    const ComScope com;
    common::UniqueOwner<common::ComPolicy<IWICImagingFactory>> factory;
    common::UniqueOwner<common::ComPolicy<IWICBitmapDecoder>> decoder;
    common::UniqueOwner<common::ComPolicy<IWICBitmapFrameDecode>> frame;
    UINT w = 0;
    UINT h = 0;
    // Metadata on demand: only the header is read until pixels are asked for.
    if (FAILED(CoCreateInstance(CLSID_WICImagingFactory, nullptr, CLSCTX_INPROC_SERVER, IID_IWICImagingFactory,
                                reinterpret_cast<void**>(factory.Receive()))) ||
        FAILED(factory->CreateDecoderFromFilename(path.c_str(), nullptr, GENERIC_READ, WICDecodeMetadataCacheOnDemand,
                                                  decoder.Receive())) ||
        FAILED(decoder->GetFrame(0, frame.Receive())) || FAILED(frame->GetSize(&w, &h)) || w == 0 || h == 0)
        return false;
    *width = w;
    *height = h;
    return true;
}

}  // namespace simcam
