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

// Reads a file forward a few kilobytes at a time: a header of thousands of
// small segments costs a handful of reads, not one per segment.
class ForwardReader {
public:
    explicit ForwardReader(const std::wstring& path) noexcept
        : file_(CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                            OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN, nullptr)) {}

    bool Byte(unsigned char* byte) noexcept {
        if (next_ == end_ && !Fill()) return false;
        *byte = buffer_[next_++];
        return true;
    }

    // Skips `count` bytes: what the buffer holds, then a seek past the rest.
    bool Skip(uint32_t count) noexcept {
        const uint32_t buffered = end_ - next_;
        if (count <= buffered) {
            next_ += count;
            return true;
        }
        next_ = end_;
        LARGE_INTEGER offset{};
        offset.QuadPart = count - buffered;
        return SetFilePointerEx(file_.Get(), offset, nullptr, FILE_CURRENT) != 0;
    }

private:
    bool Fill() noexcept {
        DWORD got = 0;
        if (!file_ || !ReadFile(file_.Get(), buffer_, sizeof buffer_, &got, nullptr) || got == 0) return false;
        next_ = 0;
        end_ = got;
        return true;
    }

    common::UniqueFileHandle file_;
    unsigned char buffer_[4096];
    uint32_t next_ = 0;
    uint32_t end_ = 0;
};

JpegSize JpegSizeOfFile(const std::wstring& path, uint32_t* width, uint32_t* height) {
    ForwardReader file(path);
    auto word = [&](unsigned* value) {
        unsigned char high = 0, low = 0;
        if (!file.Byte(&high) || !file.Byte(&low)) return false;
        *value = (high << 8) | low;
        return true;
    };
    unsigned start = 0;
    if (!word(&start) || start != 0xFFD8) return JpegSize::kNotJpeg;
    for (;;) {
        unsigned char kind = 0;
        if (!file.Byte(&kind) || kind != 0xFF) return JpegSize::kDamaged;
        // Any number of 0xFF fill bytes may come before a marker's kind.
        while (kind == 0xFF)
            if (!file.Byte(&kind)) return JpegSize::kDamaged;
        unsigned length = 0;
        if (!word(&length) || length < 2) return JpegSize::kDamaged;
        // Start-of-frame markers C0 to CF, less C4 (Huffman tables), C8 and
        // CC (arithmetic coding): precision, height, width.
        if (kind >= 0xC0 && kind <= 0xCF && kind != 0xC4 && kind != 0xC8 && kind != 0xCC) {
            unsigned char precision = 0;
            unsigned h = 0, w = 0;
            if (length < 7 || !file.Byte(&precision) || !word(&h) || !word(&w)) return JpegSize::kDamaged;
            *height = h;
            *width = w;
            return w != 0 && h != 0 ? JpegSize::kFound : JpegSize::kDamaged;
        }
        if (kind == 0xD9 || kind == 0xDA) return JpegSize::kDamaged;  // the image or its end before any frame header
        if (!file.Skip(length - 2)) return JpegSize::kDamaged;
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
