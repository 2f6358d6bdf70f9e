// Placing a window on the screen: centred over a reference window and kept
// within the virtual screen, on systems with and without the multiple-monitor
// functions of USER32.
#pragma once

#include <windows.h>

#include <cstdint>

namespace tessaly {

// Moves `window`, keeping its size, Z order and activation, so that it sits
// centred over the window GetParent reports for it (or over the desktop when
// there is none or that one is minimised), limited to 0 and upward and to the
// virtual screen's width and height. A maximised window, and a handle that
// is not a window, are left alone.
void CentreWindow(HWND window) noexcept;

// The system metric `metric`, answered by USER32's GetSystemMetrics when the
// multiple-monitor functions are present, else with single-screen answers
// (the virtual screen is the primary screen at (0, 0), one monitor).
int32_t VirtualScreenMetric(int32_t metric) noexcept;

// How the probe reaches USER32. Tests substitute look-ups that miss names.
struct MonitorProbeCalls {
    decltype(&::GetModuleHandleA) getModuleHandle;
    decltype(&::GetProcAddress) getProcAddress;
};

// Makes the next VirtualScreenMetric probe USER32 again, through `calls`
// (null: the system's own). The module itself probes once per load.
void ResetMonitorProbe(const MonitorProbeCalls* calls) noexcept;

}  // namespace tessaly
