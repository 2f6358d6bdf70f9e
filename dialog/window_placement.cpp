#include "dialog/window_placement.h"

#include <algorithm>
#include <cstddef>
#include <iterator>

namespace tessaly {
namespace {

using GetSystemMetricsFn = int(WINAPI*)(int);

// The names looked up, in this order; the first one missing ends the probe.
constexpr const char* kMonitorEntryPoints[] = {
    "GetSystemMetrics",    "MonitorFromWindow", "MonitorFromRect",     "MonitorFromPoint",
    "EnumDisplayMonitors", "GetMonitorInfoA",   "EnumDisplayDevicesA",
};
constexpr int kEntryPointCount = 7;
static_assert(sizeof kMonitorEntryPoints / sizeof kMonitorEntryPoints[0] == kEntryPointCount);
constexpr int kGetSystemMetrics = 0;
constexpr int kGetMonitorInfo = 5;

// Filled on the first metric query and kept for the life of the module. The
// addresses are all null unless every name was found, so the GetMonitorInfoA
// slot doubles as the outcome.
struct MonitorProbe {
    int32_t done;
    FARPROC entryPoints[kEntryPointCount];
};
static_assert(sizeof(MonitorProbe) == 32);
static_assert(offsetof(MonitorProbe, done) == 0);
static_assert(offsetof(MonitorProbe, entryPoints) == 4);

MonitorProbe g_probe = {};
const MonitorProbeCalls kSystemProbeCalls{&::GetModuleHandleA, &::GetProcAddress};
const MonitorProbeCalls* g_probeCalls = &kSystemProbeCalls;

void Probe() noexcept {
    g_probe.done = 1;
    HMODULE user32 = g_probeCalls->getModuleHandle("USER32");
    bool found = user32 != nullptr;
    for (int i = 0; found && i < kEntryPointCount; ++i) {
        g_probe.entryPoints[i] = g_probeCalls->getProcAddress(user32, kMonitorEntryPoints[i]);
        found = g_probe.entryPoints[i] != nullptr;
    }
    if (!found) std::fill(std::begin(g_probe.entryPoints), std::end(g_probe.entryPoints), nullptr);
}

int32_t SingleScreenMetric(int32_t metric) noexcept {
    switch (metric) {
        case SM_XVIRTUALSCREEN:
        case SM_YVIRTUALSCREEN:
            return 0;
        case SM_CXVIRTUALSCREEN:
            return GetSystemMetrics(SM_CXSCREEN);
        case SM_CYVIRTUALSCREEN:
            return GetSystemMetrics(SM_CYSCREEN);
        case SM_CMONITORS:
        case SM_SAMEDISPLAYFORMAT:
            return 1;
        default:
            return GetSystemMetrics(metric);
    }
}

// The window to centre over: its parent, unless that is no window or is
// minimised, in which case the desktop.
HWND ReferenceFor(HWND window) noexcept {
    HWND reference = GetParent(window);
    if (!IsWindow(reference)) reference = GetDesktopWindow();
    if (IsIconic(reference)) reference = GetDesktopWindow();
    return reference;
}

// The smaller of `value` and `upper`, but never below 0: a window larger than
// the virtual screen goes to 0. The virtual screen's origin is deliberately
// not consulted, so nothing is placed at negative coordinates.
int32_t Limit(int32_t value, int32_t upper) noexcept {
    const int32_t limited = std::min(value, upper);
    return limited < 0 ? 0 : limited;
}

}  // namespace

int32_t VirtualScreenMetric(int32_t metric) noexcept {
    if (g_probe.done == 0) Probe();
    if (g_probe.entryPoints[kGetMonitorInfo] != nullptr) {
        auto getSystemMetrics =
            reinterpret_cast<GetSystemMetricsFn>(reinterpret_cast<void*>(g_probe.entryPoints[kGetSystemMetrics]));
        return getSystemMetrics(metric);
    }
    return SingleScreenMetric(metric);
}

void ResetMonitorProbe(const MonitorProbeCalls* calls) noexcept {
    g_probe = MonitorProbe{};
    g_probeCalls = calls != nullptr ? calls : &kSystemProbeCalls;
}

void CentreWindow(HWND window) noexcept {
    // A maximised window already fills its screen: moved, it would stay
    // maximised with its right and bottom edges off the screen.
    if (IsZoomed(window)) return;
    const HWND reference = ReferenceFor(window);
    RECT r = {};
    RECT w = {};
    // Without both rectangles there is nothing to centre (a null or destroyed
    // window): leave it rather than compute from unset coordinates.
    if (!GetWindowRect(reference, &r) || !GetWindowRect(window, &w)) return;

    // One more than the rectangle's extent, in both directions.
    const int32_t width = w.right - w.left + 1;
    const int32_t height = w.bottom - w.top + 1;
    const int32_t x = (r.left + r.right) / 2 - width / 2;
    const int32_t y = (r.top + r.bottom) / 2 - height / 2;
    const int32_t right = VirtualScreenMetric(SM_CXVIRTUALSCREEN) - width;
    const int32_t bottom = VirtualScreenMetric(SM_CYVIRTUALSCREEN) - height;

    SetWindowPos(window, nullptr, Limit(x, right), Limit(y, bottom), 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

}  // namespace tessaly
