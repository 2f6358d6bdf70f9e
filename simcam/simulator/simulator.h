// The simulated camera library: one camera and everything the library keeps
// about it. The exported operations (library_operations.cpp) and the control
// interface (control_exports.cpp) are thin shells over this object; failure
// injection and the call log are applied by the shells, the work is here.
//
// Threads. Every member may be called from any thread. One mutex guards the
// state; it is never held while a client's callback runs, so a callback may
// call back into the library (as GetTransferProgress from a progress
// notification) and may even reset it.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "call_log.h"
#include "digitacam.h"
#include "failure_plan.h"
#include "library_codes.h"
#include "message_queue.h"
#include "picture_store.h"
#include "sim_threads.h"
#include "simcam_control.h"

namespace simcam {

// The camera FindCamera finds, as its device block names it.
constexpr uint32_t kDeviceCamera = 51729;

// Every OpenCamera gives a handle of its own, valid until its CloseCamera
// or a reset: the first after a reset is this one, and each later one is the
// next number up. They are far from the picture handles and the progress
// tokens, so a caller that mixes them up is refused rather than served.
constexpr CameraHandle kFirstCameraHandle = 0x20000001;

// The first progress token; tokens rise from here and are never reused.
// They are far from the picture handles, so a caller that mixes the two up
// is refused rather than served.
constexpr uint32_t kFirstProgressToken = 0x40000001;

// Progress notifications per read after a reset.
constexpr int32_t kDefaultProgressSteps = 4;

class Simulator {
public:
    // The simulator, holding the default sample camera on first use.
    static Simulator& Instance() noexcept;

    // The operations' work. Results are library codes (library_codes.h).
    [[nodiscard]] int32_t FindCamera(int32_t* found, void** deviceBlock);
    [[nodiscard]] int32_t OpenCamera(CameraHandle* camera, void* deviceBlock);
    [[nodiscard]] int32_t CloseCamera(CameraHandle camera);
    // A read may leave progress reports for after its return (the late
    // delivery): the exported operation hands them to DeliverLate once the
    // read has returned everything.
    struct LateReports {
        NotificationFn callback = nullptr;  // of the registration the read began with
        void* userData = nullptr;
        std::vector<uint32_t> tokens;
        uint64_t generation = 0;
    };
    // `armed` is the call's action (SIM_ACTION_NONE for none); the read takes
    // the faults inside it, the lies are told afterwards (call_lies.h).
    [[nodiscard]] int32_t ReadPictureData(CameraHandle camera, PictureHandle picture, int32_t selector, void** data,
                                          uint32_t* size, LateReports* late, const ArmedCall& armed);
    void DeliverLate(LateReports* late);
    [[nodiscard]] int32_t GetPictureName(CameraHandle camera, PictureHandle picture, char* buffer);
    [[nodiscard]] int32_t ReleasePicture(CameraHandle camera, PictureHandle picture);
    [[nodiscard]] int32_t RegisterNotification(CameraHandle camera, int32_t kind, NotificationFn callback,
                                               void* userData);
    [[nodiscard]] int32_t UnregisterNotification(CameraHandle camera, int32_t kind);
    [[nodiscard]] int32_t StartCapture(CameraHandle camera, const CaptureParams* params);
    [[nodiscard]] int32_t DeletePicture(CameraHandle camera, PictureHandle picture);
    [[nodiscard]] int32_t GetPictureInfo(CameraHandle camera, PictureHandle picture, CameraPictureInfo* info);
    [[nodiscard]] int32_t ListPictures(CameraHandle camera, int32_t* count, PictureHandle** handles);
    [[nodiscard]] int32_t GetTransferProgress(uint32_t eventData, TransferProgress* progress);
    [[nodiscard]] int32_t GetCapturedPictures(CameraHandle camera, int32_t* count, PictureHandle** handles);
    [[nodiscard]] int32_t StartLibrary(int32_t mode);
    [[nodiscard]] int32_t StopLibrary();

    // Counts one call of the operation; true, with its code, when that call
    // is armed to fail, and for every call while the simulator refuses to run
    // as it was set up.
    bool TakeFailure(int32_t ordinal, ArmedCall* armed);
    CallLog& log() noexcept { return log_; }
    MessageQueue& messages() noexcept { return messages_; }

    // Arms the failures DIGITACAM_SIM_FAIL plans; when it does not parse,
    // arms none and refuses every call (SimCam_SetupError).
    void ArmFailuresFromEnvironment();
    // Sets the link DIGITACAM_SIM_LINK names, if set; a name it does not
    // know makes the simulator refuse every call (SimCam_SetupError).
    void SetLinkFromEnvironment();

    // The control knobs' work (include/simcam_control_knobs.h says what each
    // does).
    void Reset();
    void SetCameraFound(bool found);
    void ClearPictures();
    PictureHandle AddPicture(const SimPicture* picture);
    [[nodiscard]] int32_t LoadFolder(const wchar_t* folder);
    int32_t PictureCount();
    int32_t TakeMessage(wchar_t* buffer, int32_t size) { return messages_.Take(buffer, size); }
    int32_t ReadLog(char* buffer, int32_t size) { return log_.Read(buffer, size); }
    void ClearLog() { log_.Clear(); }
    void FailCall(int32_t ordinal, int32_t nth, int32_t code);
    void ArmAction(int32_t ordinal, int32_t nth, int32_t action, int32_t arg, int32_t code);
    void SetProgress(int32_t steps, int32_t delivery);
    void SetLink(int32_t link);
    void SetCaptureDelivery(int32_t delivery, int32_t delayMs);
    void SendCaptured(int32_t delayMs);
    void WaitIdle() { threads_.WaitIdle(); }
    void SetQuirks(const SimQuirks* quirks);
    // A camera of 0 counts the registrations of every open camera.
    int32_t RegistrationCount(CameraHandle camera, int32_t kind);
    // The registrations of one camera; none for camera 0.
    int32_t CameraRegistrationCount(CameraHandle camera, int32_t kind) {
        return camera != 0 ? RegistrationCount(camera, kind) : 0;
    }
    // The camera opened last that is still open; when none is, one is opened.
    CameraHandle LatestCamera();
    int32_t LibraryStarts();
    int32_t SetupError(wchar_t* buffer, int32_t size);

private:
    struct Registration {
        NotificationFn callback;
        void* userData;
    };

    // An open camera: what the library keeps for one OpenCamera. A kind may
    // be any number; each kind holds one registration per camera.
    struct OpenedCamera {
        std::map<int32_t, Registration> registrations;
    };

    // How one read reports its progress: after which bytes, how fast, and
    // whether from a thread of the simulator.
    struct ReadPlan {
        std::vector<uint32_t> checkpoints;  // `done` after each portion, rising
        uint32_t bytesPerSecond = 0;        // 0: as fast as the copy goes
        int32_t delivery = SIM_PROGRESS_CALLING_THREAD;
    };

    Simulator() = default;

    CameraHandle OpenLocked();
    // The registration `camera` holds for `kind`, or null.
    const Registration* RegistrationLocked(CameraHandle camera, int32_t kind) const;
    ReadPlan PlanReadLocked(uint32_t reported) const;
    // A fault inside the read: the plan cut where the action stops the read,
    // and the bytes it moves before (all when it does not stop). True when
    // the read is to fail there, with the armed code.
    static bool PlanReadFault(const ArmedCall& armed, uint32_t reported, ReadPlan* plan, uint32_t* moved);

    [[nodiscard]] int32_t CheckCameraLocked(CameraHandle camera) const noexcept;
    // The picture, or null with *result set to the code to answer.
    Picture* FindPictureLocked(CameraHandle camera, PictureHandle picture, int32_t* result);

    // The checks an operation starts with, in the library's order: the camera
    // handle, the picture (for the second), then that every out-parameter is
    // there. The first failing check gives its code.
    template <typename... Outputs>
    [[nodiscard]] int32_t CheckCallLocked(CameraHandle camera, const Outputs*... outputs) const noexcept {
        const int32_t result = CheckCameraLocked(camera);
        if (result != kResultOk) return result;
        return ((outputs != nullptr) && ...) ? kResultOk : kGeneralFailure;
    }
    template <typename... Outputs>
    Picture* FindPictureLocked(CameraHandle camera, PictureHandle picture, int32_t* result, const Outputs*... outputs) {
        Picture* found = FindPictureLocked(camera, picture, result);
        if (found == nullptr) return nullptr;
        if (((outputs != nullptr) && ...)) return found;
        *result = kGeneralFailure;
        return nullptr;
    }
    // The next picture of the camera's numbering, showing the next sample
    // image; its images are drawn when first needed (TakeSampleImagesLocked).
    Picture NextSamplePictureLocked(const SYSTEMTIME& time);
    // Draws the sample image the picture shows, outside the lock, before its
    // data or record is first handed out: a caller that never looks at a
    // sample's data or record (most tests put their own pictures on the
    // camera) never pays for the drawing.
    void PrepareSampleImages(PictureHandle picture);
    static void TakeSampleImagesLocked(Picture* picture);
    // Reads a folder picture's pixel size from its file's header, or makes
    // its thumbnail from the decoded image, outside the lock, the first time
    // either is needed. Only the thumbnail last made is kept (a host asks for
    // a picture's record and then its thumbnail), so a folder of thousands of
    // pictures holds one. Returns the thumbnail when asked for and one could
    // be made.
    PictureBytes PrepareFolderPicture(PictureHandle picture, bool withThumbnail);
    // How messages name the picture: its file under the folder, or its name.
    static std::wstring ShownNameOf(const Picture& picture);

    // Copies `available` bytes into `block` with `copy` (offset, count,
    // destination; rising offsets), in the plan's rising portions, paced as
    // it says, and after each calls `report` with the bytes done so far.
    // Returns the first nonzero `report` result (the read is cancelled),
    // kGeneralFailure when `copy` fails, or 0.
    using CopyBytes = std::function<bool(uint32_t, uint32_t, unsigned char*)>;
    using ReportDone = std::function<int32_t(uint32_t)>;
    [[nodiscard]] static int32_t Transfer(const CopyBytes& copy, uint32_t available, const ReadPlan& plan,
                                          unsigned char* block, const ReportDone& report);
    // Notifies the kind-7 registration `camera` holds now, if any.
    [[nodiscard]] int32_t NotifyProgress(CameraHandle camera, uint32_t total, uint32_t done,
                                         std::vector<uint32_t>* tokens);
    // A token GetTransferProgress answers {total, done} for, kept in `tokens`.
    uint32_t NewTokenLocked(uint32_t total, uint32_t done, std::vector<uint32_t>* tokens);
    void ForgetTokens(const std::vector<uint32_t>& tokens);

    // Delivers the captured notification for `picture` unless a reset has
    // come since `generation`; the second waits `delayMs` first (a reset cuts
    // the wait short and cancels the delivery).
    // A camera of 0 delivers to every open camera that holds a registration.
    void DeliverCaptured(CameraHandle camera, PictureHandle picture, uint64_t generation);
    void DeliverCapturedLater(CameraHandle camera, PictureHandle picture, int32_t delayMs, uint64_t generation);

    std::mutex mutex_;
    std::condition_variable resetSignal_;
    uint64_t generation_ = 0;

    bool found_ = true;
    PictureStore pictures_;
    uint32_t nextSampleNumber_ = 1;
    SimQuirks quirks_{};
    FailurePlan failures_;
    int32_t progressSteps_ = kDefaultProgressSteps;
    int32_t progressDelivery_ = SIM_PROGRESS_CALLING_THREAD;
    int32_t captureDelivery_ = SIM_CAPTURE_INSIDE_START;
    int32_t captureDelayMs_ = 0;
    int32_t link_ = SIM_LINK_INSTANT;
    std::map<CameraHandle, OpenedCamera> cameras_;
    CameraHandle nextCamera_ = kFirstCameraHandle;
    // The array GetCapturedPictures hands over: it stays the library's, so
    // it lives as long as the library.
    PictureHandle captured_[1] = {};
    int32_t capturedCount_ = 0;
    std::map<uint32_t, TransferProgress> progress_;
    uint32_t nextToken_ = kFirstProgressToken;
    int32_t libraryStarts_ = 0;
    std::wstring setupError_;
    PictureHandle thumbnailOf_ = 0;  // the folder picture whose thumbnail is kept
    PictureBytes thumbnail_;

    CallLog log_;
    MessageQueue messages_;
    SimThreads threads_;
};

}  // namespace simcam
