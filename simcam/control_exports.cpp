// The simulator's control interface (simcam_control.h), exported by name.
// Control calls are not camera-library calls: they are neither logged nor
// counted for failure injection. Nothing is thrown out of the library; a
// call that runs out of memory does nothing (or answers 0 / -1).
#include "simcam_control.h"

#include "simulator.h"

namespace {

using simcam::Simulator;

template <typename Work>
void Guarded(Work work) noexcept {
    try {
        work(Simulator::Instance());
    } catch (...) {
    }
}

template <typename Result, typename Work>
Result Guarded(Result failed, Work work) noexcept {
    try {
        return work(Simulator::Instance());
    } catch (...) {
        return failed;
    }
}

}  // namespace

extern "C" {

void __cdecl SimCam_Reset(void) {
    Guarded([](Simulator& s) { s.Reset(); });
}

void __cdecl SimCam_SetCameraFound(int32_t found) {
    Guarded([&](Simulator& s) { s.SetCameraFound(found != 0); });
}

void __cdecl SimCam_ClearPictures(void) {
    Guarded([](Simulator& s) { s.ClearPictures(); });
}

// Null in, or no memory for the copy: 0, a handle no picture ever has.
PictureHandle __cdecl SimCam_AddPicture(const SimPicture* picture) {
    if (picture == nullptr) return 0;
    return Guarded(PictureHandle{0}, [&](Simulator& s) { return s.AddPicture(*picture); });
}

int32_t __cdecl SimCam_LoadFolderW(const wchar_t* folder) {
    return Guarded(int32_t{-1}, [&](Simulator& s) { return s.LoadFolder(folder); });
}

int32_t __cdecl SimCam_TakeMessage(wchar_t* buffer, int32_t size) {
    return Guarded(int32_t{0}, [&](Simulator& s) { return s.messages().Take(buffer, size); });
}

int32_t __cdecl SimCam_SetupError(wchar_t* buffer, int32_t size) {
    return Guarded(int32_t{0}, [&](Simulator& s) { return s.SetupError(buffer, size); });
}

int32_t __cdecl SimCam_PictureCount(void) {
    return Guarded(int32_t{0}, [](Simulator& s) { return s.PictureCount(); });
}

void __cdecl SimCam_FailCall(int32_t ordinal, int32_t nth, int32_t code) {
    Guarded([&](Simulator& s) { s.FailCall(ordinal, nth, code); });
}

void __cdecl SimCam_ArmAction(int32_t ordinal, int32_t nth, int32_t action, int32_t arg) {
    Guarded([&](Simulator& s) { s.ArmAction(ordinal, nth, action, arg); });
}

void __cdecl SimCam_SetProgress(int32_t steps, int32_t delivery) {
    Guarded([&](Simulator& s) { s.SetProgress(steps, delivery); });
}

void __cdecl SimCam_SetLink(int32_t link) {
    Guarded([&](Simulator& s) { s.SetLink(link); });
}

void __cdecl SimCam_SetCaptureDelivery(int32_t delivery, int32_t delayMs) {
    Guarded([&](Simulator& s) { s.SetCaptureDelivery(delivery, delayMs); });
}

void __cdecl SimCam_SendCaptured(int32_t delayMs) {
    Guarded([&](Simulator& s) { s.SendCaptured(delayMs); });
}

void __cdecl SimCam_WaitIdle(void) {
    Guarded([](Simulator& s) { s.WaitIdle(); });
}

void __cdecl SimCam_SetQuirks(const SimQuirks* quirks) {
    Guarded([&](Simulator& s) { s.SetQuirks(quirks); });
}

int32_t __cdecl SimCam_ReadLog(char* buffer, int32_t size) {
    return Guarded(int32_t{0}, [&](Simulator& s) { return s.log().Read(buffer, size); });
}

void __cdecl SimCam_ClearLog(void) {
    Guarded([](Simulator& s) { s.log().Clear(); });
}

CameraHandle __cdecl SimCam_CameraHandle(void) {
    return Guarded(CameraHandle{0}, [](Simulator& s) { return s.LatestCamera(); });
}

int32_t __cdecl SimCam_RegistrationCount(int32_t kind) {
    return Guarded(int32_t{0}, [&](Simulator& s) { return s.RegistrationCount(0, kind); });
}

int32_t __cdecl SimCam_CameraRegistrationCount(CameraHandle camera, int32_t kind) {
    if (camera == 0) return 0;
    return Guarded(int32_t{0}, [&](Simulator& s) { return s.RegistrationCount(camera, kind); });
}

int32_t __cdecl SimCam_LibraryStarts(void) {
    return Guarded(int32_t{0}, [](Simulator& s) { return s.LibraryStarts(); });
}

}  // extern "C"
