#include "camera_link.h"

#include <windows.h>

#include <cwctype>

#include "simcam_control.h"

namespace simcam {

namespace {

// A serial camera moves about 11.5 KB a second and sends its data in small
// packets; USB 1.1 moves about 1 MB a second. A block is what the library
// reports progress after: at most 8 KB on either link.
constexpr LinkPace kSerial = {11520, 1024};
constexpr LinkPace kUsb = {1000000, 8192};
constexpr LinkPace kInstant = {0, 0};

struct LinkName {
    const wchar_t* name;
    int32_t link;
};
constexpr LinkName kLinkNames[] = {
    {L"instant", SIM_LINK_INSTANT},
    {L"serial", SIM_LINK_SERIAL},
    {L"usb", SIM_LINK_USB},
};

bool SameIgnoringCase(const std::wstring& a, const wchar_t* b) {
    std::size_t i = 0;
    for (; i < a.size() && b[i] != L'\0'; ++i)
        if (std::towlower(a[i]) != std::towlower(b[i])) return false;
    return i == a.size() && b[i] == L'\0';
}

}  // namespace

bool IsPacedLink(int32_t link) noexcept { return link == SIM_LINK_SERIAL || link == SIM_LINK_USB; }

LinkPace PaceOf(int32_t link) noexcept {
    switch (link) {
        case SIM_LINK_SERIAL:
            return kSerial;
        case SIM_LINK_USB:
            return kUsb;
        default:
            return kInstant;
    }
}

std::wstring ReadLinkEnvironment(int32_t* link) {
    static const wchar_t kVariable[] = L"DIGITACAM_SIM_LINK";
    const DWORD needed = GetEnvironmentVariableW(kVariable, nullptr, 0);
    if (needed == 0) return {};
    std::wstring value(needed, L'\0');
    const DWORD length = GetEnvironmentVariableW(kVariable, &value[0], needed);
    value.resize(length < needed ? length : 0);
    for (const LinkName& known : kLinkNames) {
        if (SameIgnoringCase(value, known.name)) {
            *link = known.link;
            return {};
        }
    }
    return std::wstring(kVariable) + L"=\"" + value + L"\" is not valid: the link is serial, usb or instant";
}

int64_t LinkTicks() noexcept {
    LARGE_INTEGER now{};
    QueryPerformanceCounter(&now);
    return now.QuadPart;
}

void WaitForLink(int64_t startTicks, uint64_t bytes, uint32_t bytesPerSecond) {
    if (bytesPerSecond == 0) return;
    LARGE_INTEGER frequency{};
    if (!QueryPerformanceFrequency(&frequency) || frequency.QuadPart <= 0) return;
    const int64_t dueMs = static_cast<int64_t>(bytes * 1000 / bytesPerSecond);
    for (;;) {
        const int64_t elapsedMs = (LinkTicks() - startTicks) * 1000 / frequency.QuadPart;
        if (elapsedMs >= dueMs) return;
        Sleep(static_cast<DWORD>(dueMs - elapsedMs));
    }
}

}  // namespace simcam
