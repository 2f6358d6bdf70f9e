// The simulator's state, its control knobs, and the operations on the
// camera and its pictures. Reads are in simulator_transfer.cpp, captures and
// their notifications in simulator_capture.cpp.
#include "simulator.h"

#include <windows.h>

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstring>
#include <cwchar>
#include <memory>
#include <utility>

#include "camera_link.h"
#include "device_block.h"
#include "environment_plan.h"
#include "folder_pictures.h"
#include "image_size.h"
#include "library_codes.h"
#include "picture_info.h"
#include "sample_clock.h"
#include "sample_images.h"
#include "task_block.h"
#include "system_error_text.h"
#include "text_encoding.h"
#include "thumbnail.h"

namespace simcam {

Simulator& Simulator::Instance() noexcept {
    static Simulator simulator;
    static std::once_flag populated;
    try {
        std::call_once(populated, [] {
            simulator.Reset();
            simulator.ArmFailuresFromEnvironment();
            simulator.SetLinkFromEnvironment();
        });
    } catch (...) {
        // Out of memory before the samples were in place: the camera starts
        // with whatever was built, and a later SimCam_Reset can try again.
    }
    return simulator;
}

// A value of DIGITACAM_SIM_FAIL that does not parse is an error rather than
// no failures at all: a run meant to test a failure that quietly tested none
// would pass for the wrong reason. SimCam_Reset clears the plan and the error
// like any other failure.
void Simulator::ArmFailuresFromEnvironment() {
    const EnvironmentPlan plan = ReadEnvironmentPlan();
    DWORD logError = 0;
    if (!plan.logFile.empty() && !log_.AppendTo(plan.logFile, &logError)) {
        const std::lock_guard<std::mutex> lock(mutex_);
        setupError_ = L"DIGITACAM_SIM_LOG=\"" + plan.logFile + L"\" cannot be opened: " +
                      common::WideSystemErrorText(logError) +
                      L". The simulated camera refuses every call until it is mended.";
        return;
    }
    if (!plan.error.empty()) {
        const std::lock_guard<std::mutex> lock(mutex_);
        setupError_ = plan.error + L". The simulated camera refuses every call until it is mended.";
        return;
    }
    const std::lock_guard<std::mutex> lock(mutex_);
    for (const PlannedFailure& failure : plan.failures) failures_.Arm(failure.ordinal, failure.nth, failure.armed);
}

// DIGITACAM_SIM_LINK, like DIGITACAM_SIM_FAIL, is read once, and a value
// that does not name a link is a setup error rather than the instant link.
void Simulator::SetLinkFromEnvironment() {
    int32_t link = SIM_LINK_INSTANT;
    const std::wstring error = ReadLinkEnvironment(&link);
    const std::lock_guard<std::mutex> lock(mutex_);
    if (error.empty()) {
        link_ = link;
        return;
    }
    if (!setupError_.empty()) setupError_ += L" ";
    setupError_ += error + L". The simulated camera refuses every call until it is mended.";
}

// ---- control ----------------------------------------------------------------

void Simulator::Reset() {
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        ++generation_;
        found_ = true;
        pictures_.Clear();
        nextSampleNumber_ = 1;
        for (std::size_t i = 0; i < kSampleImageCount; ++i) {
            const uint32_t number = nextSampleNumber_;
            pictures_.Add(NextSamplePictureLocked(SampleTime(number)));
        }
        quirks_ = kSimQuirksOff;
        failures_.Clear();
        progressSteps_ = kDefaultProgressSteps;
        progressDelivery_ = SIM_PROGRESS_CALLING_THREAD;
        captureDelivery_ = SIM_CAPTURE_INSIDE_START;
        captureDelayMs_ = 0;
        link_ = SIM_LINK_INSTANT;
        cameras_.clear();
        nextCamera_ = kFirstCameraHandle;
        captured_[0] = 0;
        capturedCount_ = 0;
        progress_.clear();
        libraryStarts_ = 0;
        setupError_.clear();
        thumbnailOf_ = 0;
        thumbnail_ = PictureBytes();
    }
    // Deliveries still waiting out their delay belong to the camera before
    // the reset: they end without delivering.
    resetSignal_.notify_all();
    log_.Clear();
    messages_.Clear();
}

Picture Simulator::NextSamplePictureLocked(const SYSTEMTIME& time) {
    const uint32_t number = nextSampleNumber_++;
    char name[32];
    std::snprintf(name, sizeof name, "PICT%04u.JPG", static_cast<unsigned>(number));
    Picture picture;
    picture.name = name;
    picture.info = MakePictureInfo(0, time, 0, 0);
    picture.sample = static_cast<int32_t>((number - 1) % kSampleImageCount);
    return picture;
}

void Simulator::PrepareSampleImages(PictureHandle picture) {
    int32_t sample = -1;
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        if (const Picture* found = pictures_.Find(picture)) sample = found->sample;
    }
    if (sample >= 0) SampleImageAt(static_cast<std::size_t>(sample));
}

void Simulator::TakeSampleImagesLocked(Picture* picture) {
    if (picture->sample < 0) return;
    const SampleImage& sample = SampleImageAt(static_cast<std::size_t>(picture->sample));
    picture->image = sample.jpeg;
    picture->thumbnail = sample.thumbnail;
    picture->info = MakePictureInfo(sample.jpeg.size(), picture->info.time, sample.width, sample.height);
    picture->sample = -1;
}

void Simulator::SetCameraFound(bool found) {
    const std::lock_guard<std::mutex> lock(mutex_);
    found_ = found;
}

void Simulator::ClearPictures() {
    const std::lock_guard<std::mutex> lock(mutex_);
    pictures_.Clear();
}

PictureHandle Simulator::AddPicture(const SimPicture* added) {
    if (added == nullptr) return 0;
    const SimPicture& source = *added;
    // Copied before taking the lock: an image may be large.
    Picture picture;
    picture.name = source.name != nullptr ? source.name : "";
    picture.info = source.info;
    picture.image = source.image != nullptr ? PictureBytes::Copy(source.image, source.imageSize)
                                            : PictureBytes::Pattern(source.imageSize);
    picture.thumbnail = source.thumbnail != nullptr ? PictureBytes::Copy(source.thumbnail, source.thumbnailSize)
                                                    : PictureBytes::BitmapPattern(source.thumbnailSize);
    const std::lock_guard<std::mutex> lock(mutex_);
    return pictures_.Add(std::move(picture));
}

int32_t Simulator::LoadFolder(const wchar_t* folder) {
    std::vector<Picture> loaded;
    std::vector<std::wstring> notes;
    const bool read = ScanFolder(folder, &loaded, &notes);
    for (std::wstring& note : notes) messages_.Add(std::move(note));
    if (!read) return -1;  // the camera keeps the pictures it had
    const std::lock_guard<std::mutex> lock(mutex_);
    pictures_.Clear();
    for (Picture& picture : loaded) pictures_.Add(std::move(picture));
    return static_cast<int32_t>(loaded.size());
}

PictureBytes Simulator::PrepareFolderPicture(PictureHandle picture, bool withThumbnail) {
    std::shared_ptr<const FolderFile> file;
    uint32_t size = 0;
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        const Picture* found = pictures_.Find(picture);
        if (found == nullptr || !found->file) return {};
        if (withThumbnail ? thumbnailOf_ == picture || !found->noThumbnail.empty() : found->sized)
            return withThumbnail && thumbnailOf_ == picture ? thumbnail_ : PictureBytes();
        file = found->file;
        size = found->info.size;
    }
    // The work is done outside the lock: a large image takes a while.
    uint32_t width = 0;
    uint32_t height = 0;
    std::wstring problem;
    PictureBytes thumbnail;
    if (size == 0) {
        problem = L"the file is empty";
    } else if (withThumbnail) {
        Thumbnail made = ThumbnailOfFile(file->path, &problem);
        width = made.imageWidth;
        height = made.imageHeight;
        if (problem.empty())
            thumbnail = PictureBytes::Shared(std::make_shared<const std::vector<uint8_t>>(std::move(made.bmp)));
    } else if (!ImageSizeOfFile(file->path, &width, &height)) {
        width = height = 0;
    }
    const std::lock_guard<std::mutex> lock(mutex_);
    Picture* found = pictures_.Find(picture);
    if (found == nullptr || found->file != file) return thumbnail;
    if (!found->sized || width != 0) {
        found->info = MakePictureInfo(found->info.size, found->info.time, width, height);
        found->sized = true;
    }
    if (withThumbnail) {
        found->noThumbnail = problem;
        if (problem.empty()) {
            thumbnailOf_ = picture;
            thumbnail_ = thumbnail;
        }
    }
    return thumbnail;
}

std::wstring Simulator::ShownNameOf(const Picture& picture) {
    if (picture.file) return picture.file->shown;
    return L"picture " + common::WideFromAnsi(picture.name);
}

int32_t Simulator::PictureCount() {
    const std::lock_guard<std::mutex> lock(mutex_);
    return static_cast<int32_t>(pictures_.size());
}

void Simulator::FailCall(int32_t ordinal, int32_t nth, int32_t code) {
    const std::lock_guard<std::mutex> lock(mutex_);
    failures_.Arm(ordinal, nth, ArmedCall{code, SIM_ACTION_NONE, 0});
}

void Simulator::ArmAction(int32_t ordinal, int32_t nth, int32_t action, int32_t arg, int32_t code) {
    if (!IsActionOf(action, ordinal)) return;
    const std::lock_guard<std::mutex> lock(mutex_);
    failures_.Arm(ordinal, nth, ArmedCall{code, action, arg});
}

bool Simulator::TakeFailure(int32_t ordinal, ArmedCall* armed) {
    const std::lock_guard<std::mutex> lock(mutex_);
    if (!setupError_.empty()) {
        *armed = ArmedCall{kGeneralFailure, SIM_ACTION_NONE, 0};
        return true;
    }
    return failures_.Take(ordinal, armed);
}

int32_t Simulator::SetupError(wchar_t* buffer, int32_t size) {
    const std::lock_guard<std::mutex> lock(mutex_);
    if (buffer != nullptr && size > 0) {
        const std::size_t copied = std::min<std::size_t>(setupError_.size(), static_cast<std::size_t>(size) - 1);
        wmemcpy(buffer, setupError_.data(), copied);
        buffer[copied] = L'\0';
    }
    return static_cast<int32_t>(setupError_.size());
}

// A negative step count means none; an unknown delivery means the calling
// thread, the plainer of the two.
void Simulator::SetProgress(int32_t steps, int32_t delivery) {
    const std::lock_guard<std::mutex> lock(mutex_);
    progressSteps_ = std::max(steps, 0);
    progressDelivery_ = (delivery == SIM_PROGRESS_OWN_THREAD || delivery == SIM_PROGRESS_AFTER_READ)
                            ? delivery
                            : SIM_PROGRESS_CALLING_THREAD;
}

// An unknown link means the instant one, the plainer.
void Simulator::SetLink(int32_t link) {
    const std::lock_guard<std::mutex> lock(mutex_);
    link_ = IsPacedLink(link) ? link : SIM_LINK_INSTANT;
}

// A negative delay means none; an unknown delivery means inside StartCapture.
void Simulator::SetCaptureDelivery(int32_t delivery, int32_t delayMs) {
    const std::lock_guard<std::mutex> lock(mutex_);
    captureDelivery_ =
        (delivery == SIM_CAPTURE_OWN_THREAD || delivery == SIM_CAPTURE_NEVER) ? delivery : SIM_CAPTURE_INSIDE_START;
    captureDelayMs_ = std::max(delayMs, 0);
}

void Simulator::SetQuirks(const SimQuirks* quirks) {
    const std::lock_guard<std::mutex> lock(mutex_);
    quirks_ = quirks != nullptr ? *quirks : kSimQuirksOff;
}

int32_t Simulator::RegistrationCount(CameraHandle camera, int32_t kind) {
    const std::lock_guard<std::mutex> lock(mutex_);
    int32_t count = 0;
    for (const auto& [handle, opened] : cameras_)
        if (camera == 0 || camera == handle) count += static_cast<int32_t>(opened.registrations.count(kind));
    return count;
}

CameraHandle Simulator::LatestCamera() {
    const std::lock_guard<std::mutex> lock(mutex_);
    return cameras_.empty() ? OpenLocked() : cameras_.rbegin()->first;
}

int32_t Simulator::LibraryStarts() {
    const std::lock_guard<std::mutex> lock(mutex_);
    return libraryStarts_;
}

// ---- the library and the camera -----------------------------------------------

int32_t Simulator::CheckCameraLocked(CameraHandle camera) const noexcept {
    return cameras_.count(camera) != 0 ? kResultOk : kNoCamera;
}

CameraHandle Simulator::OpenLocked() {
    const CameraHandle camera = nextCamera_++;
    cameras_[camera];
    return camera;
}

const Simulator::Registration* Simulator::RegistrationLocked(CameraHandle camera, int32_t kind) const {
    const auto opened = cameras_.find(camera);
    if (opened == cameras_.end()) return nullptr;
    const auto found = opened->second.registrations.find(kind);
    return found != opened->second.registrations.end() ? &found->second : nullptr;
}

Picture* Simulator::FindPictureLocked(CameraHandle camera, PictureHandle picture, int32_t* result) {
    *result = CheckCameraLocked(camera);
    if (*result != kResultOk) return nullptr;
    Picture* found = pictures_.Find(picture);
    if (found == nullptr) *result = kUnknownPicture;
    return found;
}

// The library keeps no state that StartLibrary sets up; the count only lets
// tests see that starts and stops pair up. The mode is not examined.
int32_t Simulator::StartLibrary(int32_t /*mode*/) {
    const std::lock_guard<std::mutex> lock(mutex_);
    ++libraryStarts_;
    return kResultOk;
}

int32_t Simulator::StopLibrary() {
    const std::lock_guard<std::mutex> lock(mutex_);
    --libraryStarts_;
    return kResultOk;
}

// `found` is written on every call that gets past the argument test; the
// device block only when a camera is there.
int32_t Simulator::FindCamera(int32_t* found, void** deviceBlock) {
    if (found == nullptr) return kGeneralFailure;
    const std::lock_guard<std::mutex> lock(mutex_);
    if (!found_) {
        *found = 0;
        return kResultOk;
    }
    if (deviceBlock == nullptr) return kGeneralFailure;
    TaskBlock block = AllocateTaskBlock(sizeof(DeviceBlock));
    if (!block) return kNoMemory;
    DeviceBlock device{};
    std::memcpy(device.tag, kDeviceTag, sizeof kDeviceTag);
    device.camera = kDeviceCamera;
    std::memcpy(block.Get(), &device, sizeof device);
    *deviceBlock = block.Detach();
    *found = 1;
    return kResultOk;
}

int32_t Simulator::OpenCamera(CameraHandle* camera, void* deviceBlock) {
    if (camera == nullptr) return kGeneralFailure;
    const std::lock_guard<std::mutex> lock(mutex_);
    if (!found_) return kNoCamera;
    if (!IsDeviceBlock(deviceBlock, kDeviceCamera)) return kGeneralFailure;
    *camera = OpenLocked();
    return kResultOk;
}

// The handle and its registrations go; a notification already on its way
// is still delivered, as a library's would be.
int32_t Simulator::CloseCamera(CameraHandle camera) {
    const std::lock_guard<std::mutex> lock(mutex_);
    return cameras_.erase(camera) != 0 ? kResultOk : kNoCamera;
}

// The listing array is always a task-allocator block the caller then owns,
// a 0-entry one for an empty camera, unless the listNullArray quirk asks for
// none. A count override larger than the camera's pictures gets an array as
// long as the count says, the extra entries 0 (a handle no picture has), so
// a caller that believes the count reads only memory it was given.
int32_t Simulator::ListPictures(CameraHandle camera, int32_t* count, PictureHandle** handles) {
    const std::lock_guard<std::mutex> lock(mutex_);
    const int32_t result = CheckCallLocked(camera, count, handles);
    if (result != kResultOk) return result;
    const std::size_t held = pictures_.size();
    const int32_t reported =
        quirks_.listCountOverride != INT32_MIN ? quirks_.listCountOverride : static_cast<int32_t>(held);
    if (quirks_.listNullArray != 0) {
        *count = reported;
        *handles = nullptr;
        return kResultOk;
    }
    const std::size_t entries = std::max<std::size_t>(held, reported > 0 ? static_cast<std::size_t>(reported) : 0);
    if (entries > SIZE_MAX / sizeof(PictureHandle)) return kNoMemory;
    TaskBlock block = AllocateTaskBlock(entries * sizeof(PictureHandle));
    if (!block) return kNoMemory;
    auto* array = reinterpret_cast<PictureHandle*>(block.Get());
    pictures_.CopyHandles(array);
    std::fill(array + held, array + entries, PictureHandle{0});
    *count = reported;
    *handles = reinterpret_cast<PictureHandle*>(block.Detach());
    return kResultOk;
}

int32_t Simulator::GetPictureName(CameraHandle camera, PictureHandle picture, char* buffer) {
    const std::lock_guard<std::mutex> lock(mutex_);
    int32_t result = kResultOk;
    const Picture* found = FindPictureLocked(camera, picture, &result, buffer);
    if (found == nullptr) return result;
    if (quirks_.nameLength >= 0)
        std::memset(buffer, 'n', static_cast<std::size_t>(quirks_.nameLength));
    else
        std::memcpy(buffer, found->name.c_str(), found->name.size() + 1);
    return kResultOk;
}

int32_t Simulator::GetPictureInfo(CameraHandle camera, PictureHandle picture, CameraPictureInfo* info) {
    PrepareSampleImages(picture);
    PrepareFolderPicture(picture, false);
    const std::lock_guard<std::mutex> lock(mutex_);
    int32_t result = kResultOk;
    Picture* found = FindPictureLocked(camera, picture, &result, info);
    if (found == nullptr) return result;
    TakeSampleImagesLocked(found);
    *info = found->info;
    return kResultOk;
}

// Releasing keeps the picture on the camera and its handle valid: the
// handle names the picture, and the next listing hands out the same one.
int32_t Simulator::ReleasePicture(CameraHandle camera, PictureHandle picture) {
    const std::lock_guard<std::mutex> lock(mutex_);
    int32_t result = kResultOk;
    FindPictureLocked(camera, picture, &result);
    return result;
}

int32_t Simulator::DeletePicture(CameraHandle camera, PictureHandle picture) {
    const std::lock_guard<std::mutex> lock(mutex_);
    int32_t result = kResultOk;
    if (FindPictureLocked(camera, picture, &result) == nullptr) return result;
    pictures_.Remove(picture);
    return kResultOk;
}

// A kind may be any number; each camera holds one registration per kind, and
// a new one replaces the one before. Removing a kind that has none succeeds.
int32_t Simulator::RegisterNotification(CameraHandle camera, int32_t kind, NotificationFn callback, void* userData) {
    const std::lock_guard<std::mutex> lock(mutex_);
    const auto opened = cameras_.find(camera);
    if (opened == cameras_.end()) return kNoCamera;
    if (callback == nullptr) return kGeneralFailure;
    opened->second.registrations[kind] = Registration{callback, userData};
    return kResultOk;
}

int32_t Simulator::UnregisterNotification(CameraHandle camera, int32_t kind) {
    const std::lock_guard<std::mutex> lock(mutex_);
    const auto opened = cameras_.find(camera);
    if (opened == cameras_.end()) return kNoCamera;
    opened->second.registrations.erase(kind);
    return kResultOk;
}

}  // namespace simcam
