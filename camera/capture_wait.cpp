#include "camera/capture_wait.h"

#include "camera/notifications.h"

namespace tessaly {

bool WaitForCapture(DWORD limitMs) noexcept {
    const DWORD start = GetTickCount();
    while (!CaptureDone()) {
        // Unsigned difference: correct across the tick counter's wrap.
        if (GetTickCount() - start >= limitMs) return CaptureDone();
        Sleep(kCapturePollMs);
    }
    return true;
}

}  // namespace tessaly
