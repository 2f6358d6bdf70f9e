// Taking a picture, and the captured notification.
//
// StartCapture adds the next sample picture (next name in the camera's
// numbering, a sample JPEG, the camera clock's local time) and makes it the
// one GetCapturedPictures reports. The captured notification carries the new
// picture's handle as its event value and goes to the kind-1 registration as
// SimCam_SetCaptureDelivery says: inside StartCapture, from a thread of the
// simulator after the delay, or never. The capture parameters are logged and
// not examined.
#include <windows.h>

#include <chrono>
#include <climits>
#include <vector>

#include "library_codes.h"
#include "simulator.h"

namespace simcam {

int32_t Simulator::StartCapture(CameraHandle camera, const CaptureParams* params) {
    PictureHandle picture = 0;
    int32_t delivery = SIM_CAPTURE_INSIDE_START;
    int32_t delayMs = 0;
    uint64_t generation = 0;
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        const int32_t result = CheckCallLocked(camera, params);
        if (result != kResultOk) return result;
        SYSTEMTIME now{};
        GetLocalTime(&now);
        picture = pictures_.Add(NextSamplePictureLocked(now));
        captured_[0] = picture;
        capturedCount_ = 1;
        delivery = captureDelivery_;
        delayMs = captureDelayMs_;
        generation = generation_;
    }
    if (delivery == SIM_CAPTURE_INSIDE_START) {
        DeliverCaptured(camera, picture, generation);
    } else if (delivery == SIM_CAPTURE_OWN_THREAD) {
        // Without a thread the notification would be lost; the camera has
        // taken the picture all the same, but the caller learns of the fault.
        const auto later = [this, camera, picture, delayMs, generation] {
            DeliverCapturedLater(camera, picture, delayMs, generation);
        };
        if (!threads_.Start(later)) return kGeneralFailure;
    }
    return kResultOk;
}

// The array stays the library's and holds the last capture's handle; before
// any capture it holds 0 (no picture has that handle) with a count of 0.
int32_t Simulator::GetCapturedPictures(CameraHandle camera, int32_t* count, PictureHandle** handles) {
    const std::lock_guard<std::mutex> lock(mutex_);
    const int32_t result = CheckCallLocked(camera, count, handles);
    if (result != kResultOk) return result;
    *count = quirks_.capturedCountOverride != INT32_MIN ? quirks_.capturedCountOverride : capturedCount_;
    *handles = quirks_.capturedNullArray != 0 ? nullptr : captured_;
    return kResultOk;
}

// The event value is the last capture's handle (0 before any capture); every
// open camera's registration gets it. If no thread can be had, nothing is
// delivered, as when none is registered.
void Simulator::SendCaptured(int32_t delayMs) {
    PictureHandle picture = 0;
    uint64_t generation = 0;
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        picture = captured_[0];
        generation = generation_;
    }
    const int32_t delay = delayMs > 0 ? delayMs : 0;
    threads_.Start([this, picture, delay, generation] { DeliverCapturedLater(0, picture, delay, generation); });
}

void Simulator::DeliverCaptured(CameraHandle camera, PictureHandle picture, uint64_t generation) {
    std::vector<Registration> registrations;
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        if (generation != generation_) return;
        for (const auto& [handle, opened] : cameras_) {
            if (camera != 0 && camera != handle) continue;
            const auto found = opened.registrations.find(CAMERA_EVENT_CAPTURED);
            if (found != opened.registrations.end()) registrations.push_back(found->second);
        }
    }
    for (const Registration& registration : registrations) {
        const int32_t answer = registration.callback(CAMERA_EVENT_CAPTURED, picture, registration.userData);
        log_.Line("notify(%d, %u) -> %d", CAMERA_EVENT_CAPTURED, static_cast<unsigned>(picture), answer);
    }
}

void Simulator::DeliverCapturedLater(CameraHandle camera, PictureHandle picture, int32_t delayMs, uint64_t generation) {
    if (delayMs > 0) {
        std::unique_lock<std::mutex> lock(mutex_);
        resetSignal_.wait_for(lock, std::chrono::milliseconds(delayMs), [&] { return generation_ != generation; });
    }
    DeliverCaptured(camera, picture, generation);
}

}  // namespace simcam
