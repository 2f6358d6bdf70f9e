#include "gdiplus_session.h"

#include <objidl.h>
#include <gdiplus.h>

#include <cwchar>
#include <mutex>
#include <vector>

namespace simcam {

bool GdiplusReady() noexcept {
    static std::once_flag once;
    static bool ready = false;
    try {
        std::call_once(once, [] {
            Gdiplus::GdiplusStartupInput input;
            input.SuppressBackgroundThread = TRUE;
            Gdiplus::GdiplusStartupOutput output{};
            ULONG_PTR token = 0;
            if (Gdiplus::GdiplusStartup(&token, &input, &output) != Gdiplus::Ok) return;
            HMODULE pinned = nullptr;
            GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_PIN, "gdiplus.dll", &pinned);
            ready = true;
        });
    } catch (...) {
        return false;
    }
    return ready;
}

bool FindEncoder(const wchar_t* mimeType, CLSID* encoder) noexcept {
    UINT count = 0;
    UINT bytes = 0;
    if (Gdiplus::GetImageEncodersSize(&count, &bytes) != Gdiplus::Ok || bytes == 0) return false;
    try {
        std::vector<unsigned char> storage(bytes);
        auto* codecs = reinterpret_cast<Gdiplus::ImageCodecInfo*>(storage.data());
        if (Gdiplus::GetImageEncoders(count, bytes, codecs) != Gdiplus::Ok) return false;
        for (UINT i = 0; i < count; ++i) {
            if (codecs[i].MimeType != nullptr && std::wcscmp(codecs[i].MimeType, mimeType) == 0) {
                *encoder = codecs[i].Clsid;
                return true;
            }
        }
    } catch (...) {
    }
    return false;
}

}  // namespace simcam
