#include "misbehaviour.h"

#include <climits>

#include "dcp_plugin.h"
#include "simcam_control.h"
#include "digitacam.h"
#include "library_codes.h"
#include "soak_report.h"

namespace soak {
namespace {

// Every operation the plug-in imports, by ordinal, weighted by how often the
// plug-in calls it: a failure armed for a rare call (the ones of connecting)
// waits for it, and would otherwise spoil nearly every connection.
struct Weighted {
    int32_t ordinal;
    uint32_t weight;
};
constexpr Weighted kOrdinals[] = {{kOrdinalFindCamera, 1},           {kOrdinalOpenCamera, 1},
                                  {kOrdinalCloseCamera, 1},          {kOrdinalReadPictureData, 8},
                                  {kOrdinalGetPictureName, 8},       {kOrdinalReleasePicture, 2},
                                  {kOrdinalRegisterNotification, 6}, {kOrdinalUnregisterNotification, 4},
                                  {kOrdinalStartCapture, 3},         {kOrdinalDeletePicture, 3},
                                  {kOrdinalGetPictureInfo, 8},       {kOrdinalListPictures, 6},
                                  {kOrdinalGetTransferProgress, 4},  {kOrdinalGetCapturedPictures, 3},
                                  {kOrdinalStartLibrary, 1},         {kOrdinalStopLibrary, 1}};

constexpr uint32_t kCaptureDelaysMs[] = {0, 2, 12};

}  // namespace

void Misbehaviour::Inject() {
    const uint32_t roll = random_.Below(100);
    if (roll < 40) return ArmFailure();
    if (roll < 50) return ArmLie();
    if (roll < 70) return ChangeQuirk();
    if (roll < 78) return ChangeProgress();
    if (roll < 85) return ChangeCaptureDelivery();
    if (roll < 93) return SendLateCaptured();
    if (roll < 98) return ChangeCameraFound();
    return ExhaustAllocator();
}

void Misbehaviour::ArmFailure() {
    uint32_t total = 0;
    for (const Weighted& entry : kOrdinals) total += entry.weight;
    uint32_t roll = random_.Below(total);
    int32_t ordinal = kOrdinals[0].ordinal;
    for (const Weighted& entry : kOrdinals) {
        if (roll < entry.weight) {
            ordinal = entry.ordinal;
            break;
        }
        roll -= entry.weight;
    }
    int32_t code = random_.Pick<int32_t>({-1, 1, DCP_ERROR, DCP_BAD_PARAM, INT32_MIN, INT32_MAX, 0, 0, 0, 0});
    if (code == 0)
        code = random_.Chance(PerMille(500)) ? random_.Between(DCP_CAMERA_CODE_FIRST, DCP_CAMERA_CODE_LAST)
                                             : static_cast<int32_t>(random_.Word() | 1u);
    SimCam_FailCall(ordinal, random_.Between(1, 3), code);
    CountFaults(1);
}

// The plan's actions on the two operations whose lies a plug-in can hold
// against the block it is given: lies about the block or the count, faults
// that cut a read short, hangs. Handing back an earlier listing's array is
// left to the listing tests: from a random point in the run that array may
// be released already, which is memory no caller can defend against. Late
// reports are left to the notification tests: they would reach the log of a
// later step.
void Misbehaviour::ArmLie() {
    PendingLie lie{kOrdinalReadPictureData, random_.Between(1, 3), SIM_ACTION_NONE};
    int32_t arg = 1;
    int32_t code = simcam::kGeneralFailure;
    switch (random_.Below(7)) {
        case 0:
            lie.ordinal = kOrdinalListPictures;
            lie.action = SIM_ACTION_COUNT_BEYOND_ARRAY;
            arg = random_.Pick<int32_t>({1, 2, 65536, 16000000});
            break;
        case 1:
            lie.action = SIM_ACTION_SIZE_BEYOND_BLOCK;
            arg = random_.Pick<int32_t>({1, 16, 65536});
            break;
        case 2:
            lie.action = SIM_ACTION_BLOCK_LARGER;
            arg = random_.Pick<int32_t>({1, 104, 1 << 20});
            break;
        case 3:
            lie.action = SIM_ACTION_BLOCK_SMALLER;
            arg = random_.Pick<int32_t>({1, 100, 1 << 20});
            break;
        case 4:
            lie.action = random_.Chance(OneIn(2)) ? SIM_ACTION_FAIL_AFTER_BYTES : SIM_ACTION_FAIL_AFTER_STEPS;
            arg = lie.action == SIM_ACTION_FAIL_AFTER_BYTES ? random_.Pick<int32_t>({0, 1, 100, 4096})
                                                            : random_.Pick<int32_t>({0, 1, 2});
            code = random_.Pick<int32_t>({DCP_CAMERA_CODE_FIRST, -1014, DCP_CAMERA_CODE_LAST, 1, INT32_MIN});
            break;
        default:
            if (random_.Chance(OneIn(2))) lie.ordinal = kOrdinalListPictures;
            lie.action = SIM_ACTION_HANG;
            arg = random_.Pick<int32_t>({1, 5, 20});
            break;
    }
    SimCam_ArmFault(lie.ordinal, lie.callsLeft, lie.action, arg, code);
    lies_.push_back(lie);
    CountFaults(1);
}

int32_t Misbehaviour::LieTold(int32_t ordinal) {
    int32_t told = SIM_ACTION_NONE;
    for (auto lie = lies_.begin(); lie != lies_.end();) {
        if (lie->ordinal == ordinal && --lie->callsLeft == 0) {
            told = lie->action;
            lie = lies_.erase(lie);
        } else {
            ++lie;
        }
    }
    return told;
}

// Each quirk lasts a few calls and then goes off by itself, so that the
// camera misbehaves now and then rather than most of the time.
void Misbehaviour::ChangeQuirk() {
    const uint32_t which = random_.Below(kQuirkCount);
    SetQuirk(which, true);
    quirkEnds_[which] = now_ + random_.Between(3, 40);
    SimCam_SetQuirks(&quirks_);
    CountFaults(1);
}

void Misbehaviour::SetQuirk(uint32_t which, bool on) {
    const SimQuirks& off = kSimQuirksOff;
    switch (which) {
        case 0:
            quirks_ = quirks_.WithListCount(
                on ? random_.Pick<int32_t>({-1, -1000, INT32_MIN + 1, 0, 1, 2, 3, 9, 5000, INT32_MAX})
                   : off.listCountOverride);
            break;
        case 1:
            quirks_ = quirks_.WithListNullArray(on);
            break;
        case 2:
            quirks_ =
                quirks_.WithNameLength(on ? random_.Pick<int32_t>({0, 1, 51, 52, 255, 256, 1000}) : off.nameLength);
            break;
        case 3:
            quirks_ = quirks_.WithProgressTotal(on ? random_.Pick<int32_t>({0, 1, 3, 100, INT32_MAX})
                                                   : off.progressTotalOverride);
            break;
        case 4:
            quirks_ = quirks_.WithProgressDone(on ? random_.Pick<int32_t>({0, 1, 3, 150, INT32_MAX})
                                                  : off.progressDoneOverride);
            break;
        case 5:
            quirks_ = quirks_.WithCapturedCount(
                on ? random_.Pick<int32_t>({INT32_MIN + 1, -1, 0, 1, 2, 1000, INT32_MAX}) : off.capturedCountOverride);
            break;
        case 6:
            quirks_ = quirks_.WithCapturedNullArray(on);
            break;
        default:
            quirks_ =
                quirks_.WithDataSize(on ? random_.Pick<int32_t>({0, 0, 1, 7, 4096, 65536}) : off.dataSizeOverride);
            break;
    }
}

void Misbehaviour::Tick() {
    ++now_;
    bool changed = false;
    for (uint32_t which = 0; which < kQuirkCount; ++which) {
        if (quirkEnds_[which] != 0 && quirkEnds_[which] <= now_) {
            SetQuirk(which, false);
            quirkEnds_[which] = 0;
            changed = true;
        }
    }
    if (changed) SimCam_SetQuirks(&quirks_);
    if (!cameraFound_ && cameraBackAt_ <= now_) {
        cameraFound_ = true;
        SimCam_SetCameraFound(1);
    }
}

void Misbehaviour::ChangeProgress() {
    const int32_t delivery = random_.Chance(PerMille(500)) ? SIM_PROGRESS_OWN_THREAD : SIM_PROGRESS_CALLING_THREAD;
    SimCam_SetProgress(random_.Pick<int32_t>({0, 1, 3, 10}), delivery);
    if (delivery == SIM_PROGRESS_OWN_THREAD) CountFaults(1);
}

void Misbehaviour::ChangeCaptureDelivery() {
    const uint32_t roll = random_.Below(10);
    captureDelivery_ = roll < 4 ? SIM_CAPTURE_INSIDE_START : roll < 9 ? SIM_CAPTURE_OWN_THREAD : SIM_CAPTURE_NEVER;
    SimCam_SetCaptureDelivery(captureDelivery_,
                              static_cast<int32_t>(kCaptureDelaysMs[random_.Below(sizeof kCaptureDelaysMs / 4)]));
    if (captureDelivery_ != SIM_CAPTURE_INSIDE_START) CountFaults(1);
}

void Misbehaviour::SendLateCaptured() {
    // Only a registered callback can be told; the plug-in's registrations
    // for captures are never removed, so after the first capture there is one.
    if (SimCam_RegistrationCount(CAMERA_EVENT_CAPTURED) == 0) return;
    SimCam_SendCaptured(static_cast<int32_t>(random_.Below(20)));
    CountFaults(1);
}

void Misbehaviour::ChangeCameraFound() {
    // The camera is away for a few calls.
    cameraFound_ = false;
    cameraBackAt_ = now_ + random_.Between(3, 40);
    SimCam_SetCameraFound(0);
    CountFaults(1);
}

void Misbehaviour::ExhaustAllocator() {
    spy_.FailAllocation(random_.Between(1, 4));
    CountFaults(1);
}

void Misbehaviour::EnsureCaptureCompletes() {
    if (captureDelivery_ != SIM_CAPTURE_NEVER) return;
    // A capture the camera never reports would hold the run for the whole
    // bound of the wait; a notification from another thread ends it instead.
    if (SimCam_RegistrationCount(CAMERA_EVENT_CAPTURED) > 0) {
        SimCam_SendCaptured(static_cast<int32_t>(random_.Below(15)));
    } else {
        captureDelivery_ = SIM_CAPTURE_OWN_THREAD;
        SimCam_SetCaptureDelivery(captureDelivery_, 2);
    }
}

void Misbehaviour::Calm() {
    SimCam_WaitIdle();
    quirks_ = kSimQuirksOff;
    for (uint64_t& end : quirkEnds_) end = 0;
    SimCam_SetQuirks(nullptr);
    SimCam_SetProgress(3, SIM_PROGRESS_CALLING_THREAD);
    captureDelivery_ = SIM_CAPTURE_INSIDE_START;
    SimCam_SetCaptureDelivery(captureDelivery_, 0);
    cameraFound_ = true;
    SimCam_SetCameraFound(1);
    spy_.FailAllocation(0);
}

bool Misbehaviour::QuirkName(std::size_t maxLength, std::string* name) const {
    if (quirks_.nameLength < 0) return false;
    const auto length = static_cast<std::size_t>(quirks_.nameLength);
    name->assign(length < maxLength ? length : maxLength, 'n');
    return true;
}

bool Misbehaviour::ProgressOverridden() const {
    return quirks_.progressTotalOverride >= 0 || quirks_.progressDoneOverride >= 0;
}

bool Misbehaviour::OverriddenPercent(uint32_t* percent) const {
    if (quirks_.progressTotalOverride < 0 || quirks_.progressDoneOverride < 0) return false;
    const auto total = static_cast<uint64_t>(quirks_.progressTotalOverride);
    const auto done = static_cast<uint64_t>(quirks_.progressDoneOverride);
    // A total of 0 measures nothing: the host is told 0.
    const uint64_t value = total == 0 ? 0 : done * 100 / total;
    *percent = static_cast<uint32_t>(value > UINT32_MAX ? UINT32_MAX : value);
    return true;
}

bool Misbehaviour::ListingQuirked() const {
    return quirks_.listCountOverride != INT32_MIN || quirks_.listNullArray != 0 || quirks_.nameLength >= 0;
}

}  // namespace soak
