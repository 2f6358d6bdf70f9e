// The sixteen exported operations of the camera library, exported by
// ordinal only. Each one counts its call for failure injection (a call
// armed with a code answers it and does nothing else; one armed with an
// action takes it: a hang here, a fault inside the work there, a lie
// afterwards), lets the simulator do the work, and writes its line to the
// log when it returns. Nothing is thrown out of the library: a failure
// inside answers a library code.
#include <windows.h>

#include <new>

#include "call_lies.h"
#include "library_codes.h"
#include "simulator.h"

namespace {

using simcam::Simulator;

// A call armed with an action is given it to do its work with and, when
// that succeeds, has `lie` misreport what it hands over.
template <typename Work, typename Lie>
int32_t RunArmed(int32_t ordinal, Work work, Lie lie) noexcept {
    try {
        Simulator& simulator = Simulator::Instance();
        simcam::ArmedCall armed{0, SIM_ACTION_NONE, 0};
        const bool isArmed = simulator.TakeFailure(ordinal, &armed);
        if (isArmed && armed.action == SIM_ACTION_NONE) return armed.code;
        if (armed.action == SIM_ACTION_HANG && armed.arg > 0) Sleep(static_cast<DWORD>(armed.arg));
        const int32_t result = work(simulator, armed);
        if (!isArmed || result != simcam::kResultOk) return result;
        return lie(simulator, armed);
    } catch (const std::bad_alloc&) {
        return simcam::kNoMemory;
    } catch (...) {
        return simcam::kGeneralFailure;
    }
}

// An operation whose work takes no action of its own (a hang is taken above).
template <typename Work>
int32_t Run(int32_t ordinal, Work work) noexcept {
    return RunArmed(
        ordinal, [&](Simulator& s, const simcam::ArmedCall&) { return work(s); },
        [](Simulator&, const simcam::ArmedCall&) { return simcam::kResultOk; });
}

simcam::CallLog& Log() noexcept { return Simulator::Instance().log(); }

unsigned U(uint32_t value) { return static_cast<unsigned>(value); }

int I(int32_t value) { return static_cast<int>(value); }

}  // namespace

extern "C" {

int32_t __cdecl FindCamera(int32_t* found, void** deviceBlock) {
    const int32_t result = Run(kOrdinalFindCamera, [&](Simulator& s) { return s.FindCamera(found, deviceBlock); });
    Log().Line("FindCamera() -> %d", I(result));
    return result;
}

int32_t __cdecl OpenCamera(CameraHandle* camera, void* deviceBlock) {
    const int32_t result = Run(kOrdinalOpenCamera, [&](Simulator& s) { return s.OpenCamera(camera, deviceBlock); });
    Log().Line("OpenCamera() -> %d", I(result));
    return result;
}

int32_t __cdecl CloseCamera(CameraHandle camera) {
    const int32_t result = Run(kOrdinalCloseCamera, [&](Simulator& s) { return s.CloseCamera(camera); });
    Log().Line("CloseCamera(%u) -> %d", U(camera), I(result));
    return result;
}

int32_t __cdecl ReadPictureData(CameraHandle camera, PictureHandle picture, int32_t selector, void** data,
                                uint32_t* size) {
    Simulator::LateReports late;
    const int32_t result = RunArmed(
        kOrdinalReadPictureData,
        [&](Simulator& s, const simcam::ArmedCall& armed) {
            return s.ReadPictureData(camera, picture, selector, data, size, &late, armed);
        },
        [&](Simulator& s, const simcam::ArmedCall& armed) {
            return simcam::LieAboutRead(s, armed, camera, picture, data, size);
        });
    Log().Line("ReadPictureData(%u, %u, %d) -> %d", U(camera), U(picture), I(selector), I(result));
    // Reports left for after the read go out only now that it has returned.
    try {
        Simulator::Instance().DeliverLate(&late);
    } catch (...) {
        // No memory to send them with: they are lost, and the read stands.
    }
    return result;
}

int32_t __cdecl GetPictureName(CameraHandle camera, PictureHandle picture, char* buffer) {
    const int32_t result =
        Run(kOrdinalGetPictureName, [&](Simulator& s) { return s.GetPictureName(camera, picture, buffer); });
    Log().Line("GetPictureName(%u, %u) -> %d", U(camera), U(picture), I(result));
    return result;
}

int32_t __cdecl ReleasePicture(CameraHandle camera, PictureHandle picture) {
    const int32_t result = Run(kOrdinalReleasePicture, [&](Simulator& s) { return s.ReleasePicture(camera, picture); });
    Log().Line("ReleasePicture(%u, %u) -> %d", U(camera), U(picture), I(result));
    return result;
}

int32_t __cdecl RegisterNotification(CameraHandle camera, int32_t kind, NotificationFn callback, void* userData) {
    const int32_t result = Run(kOrdinalRegisterNotification,
                               [&](Simulator& s) { return s.RegisterNotification(camera, kind, callback, userData); });
    Log().Line("RegisterNotification(%u, %d, %s) -> %d", U(camera), I(kind), userData == nullptr ? "null" : "user",
               I(result));
    return result;
}

int32_t __cdecl UnregisterNotification(CameraHandle camera, int32_t kind) {
    const int32_t result =
        Run(kOrdinalUnregisterNotification, [&](Simulator& s) { return s.UnregisterNotification(camera, kind); });
    Log().Line("UnregisterNotification(%u, %d) -> %d", U(camera), I(kind), I(result));
    return result;
}

int32_t __cdecl StartCapture(CameraHandle camera, CaptureParams* params) {
    const int32_t result = Run(kOrdinalStartCapture, [&](Simulator& s) { return s.StartCapture(camera, params); });
    if (params != nullptr) {
        Log().Line("StartCapture(%u, %u, %u, %u, %u) -> %d", U(camera), U(params->word0), U(params->word1),
                   U(params->word2), U(params->word3), I(result));
    } else {
        Log().Line("StartCapture(%u, null) -> %d", U(camera), I(result));
    }
    return result;
}

int32_t __cdecl DeletePicture(CameraHandle camera, PictureHandle picture) {
    const int32_t result = Run(kOrdinalDeletePicture, [&](Simulator& s) { return s.DeletePicture(camera, picture); });
    Log().Line("DeletePicture(%u, %u) -> %d", U(camera), U(picture), I(result));
    return result;
}

int32_t __cdecl GetPictureInfo(CameraHandle camera, PictureHandle picture, CameraPictureInfo* info) {
    const int32_t result =
        Run(kOrdinalGetPictureInfo, [&](Simulator& s) { return s.GetPictureInfo(camera, picture, info); });
    Log().Line("GetPictureInfo(%u, %u) -> %d", U(camera), U(picture), I(result));
    return result;
}

int32_t __cdecl ListPictures(CameraHandle camera, int32_t* count, PictureHandle** handles) {
    const int32_t result = RunArmed(
        kOrdinalListPictures,
        [&](Simulator& s, const simcam::ArmedCall&) { return s.ListPictures(camera, count, handles); },
        [&](Simulator&, const simcam::ArmedCall& armed) { return simcam::LieAboutListing(armed, count, handles); });
    if (result == simcam::kResultOk) simcam::RememberListing(*handles);
    Log().Line("ListPictures(%u) -> %d", U(camera), I(result));
    return result;
}

int32_t __cdecl GetTransferProgress(uint32_t eventData, TransferProgress* progress) {
    const int32_t result =
        Run(kOrdinalGetTransferProgress, [&](Simulator& s) { return s.GetTransferProgress(eventData, progress); });
    Log().Line("GetTransferProgress(%u) -> %d", U(eventData), I(result));
    return result;
}

int32_t __cdecl GetCapturedPictures(CameraHandle camera, int32_t* count, PictureHandle** handles) {
    const int32_t result =
        Run(kOrdinalGetCapturedPictures, [&](Simulator& s) { return s.GetCapturedPictures(camera, count, handles); });
    Log().Line("GetCapturedPictures(%u) -> %d", U(camera), I(result));
    return result;
}

int32_t __cdecl StartLibrary(int32_t mode) {
    const int32_t result = Run(kOrdinalStartLibrary, [&](Simulator& s) { return s.StartLibrary(mode); });
    Log().Line("StartLibrary(%d) -> %d", I(mode), I(result));
    return result;
}

int32_t __cdecl StopLibrary(void) {
    const int32_t result = Run(kOrdinalStopLibrary, [&](Simulator& s) { return s.StopLibrary(); });
    Log().Line("StopLibrary() -> %d", I(result));
    return result;
}

}  // extern "C"
