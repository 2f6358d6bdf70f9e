// The link the camera is attached by (SIM_LINK_*), and how a read runs over
// it: a paced link moves the picture in blocks at the link's rate, reporting
// progress after each block, as a camera on a serial line or USB 1.1 would.
#pragma once

#include <cstdint>
#include <string>

namespace simcam {

struct LinkPace {
    uint32_t bytesPerSecond;  // 0 on the instant link: no pacing
    uint32_t blockBytes;      // one progress report per block; 0 on the instant link
};

// True for the links that pace reads (serial, USB).
bool IsPacedLink(int32_t link) noexcept;
LinkPace PaceOf(int32_t link) noexcept;

// DIGITACAM_SIM_LINK: "serial", "usb" or "instant", in any case. Sets *link
// when the variable names one; leaves it alone when the variable is not set.
// Returns why the value names no link (with the variable and the value),
// empty when all is well.
std::wstring ReadLinkEnvironment(int32_t* link);

// Waits until `bytes` would have crossed a link of `bytesPerSecond` since
// `startTicks` (a QueryPerformanceCounter reading).
void WaitForLink(int64_t startTicks, uint64_t bytes, uint32_t bytesPerSecond);
int64_t LinkTicks() noexcept;

}  // namespace simcam
