// The simulated camera library set to misbehave at random: calls failing
// with any code, names of odd lengths without a terminator, counts that do
// not describe their arrays, data of size 0, lies about a block's size or a
// listing's count (the plan's actions), progress that makes no sense,
// notifications late or from another thread, captured notifications with no
// capture waiting, no camera, and the allocator running dry. It remembers what
// it has set, so that the driver knows what to expect.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "malloc_spy.h"
#include "simcam_control.h"
#include "soak_random.h"

namespace soak {

class Misbehaviour {
public:
    Misbehaviour(MallocSpy& spy, Random& random) : spy_(spy), random_(random) {}

    // One random misbehaviour armed.
    void Inject();

    // One call further: quirks and an absent camera that have lasted their
    // time go back to normal.
    void Tick();

    // Before a capture that passes its argument checks: a captured
    // notification will come, so that no capture waits out its bound.
    void EnsureCaptureCompletes();

    // Everything back to normal except the camera's pictures.
    void Calm();

    bool CameraFound() const { return cameraFound_; }

    // With the name quirk on: the name the host must see, cut at maxLength.
    bool QuirkName(std::size_t maxLength, std::string* name) const;

    // With both progress overrides on: the percentage the host must be told.
    bool OverriddenPercent(uint32_t* percent) const;
    bool ProgressOverridden() const;

    // -1 when off.
    int32_t DataSizeOverride() const { return quirks_.dataSizeOverride; }

    // Any quirk on that makes a listing's count or names differ from the camera's.
    bool ListingQuirked() const;

    // Counts one call of `ordinal` seen in the log, in call order; the lie
    // (SIM_ACTION_*) armed for that call, SIM_ACTION_NONE for an honest one.
    // A lie armed on a call a failure was armed on later is taken as told.
    int32_t LieTold(int32_t ordinal);

private:
    void ArmFailure();
    void ArmLie();
    void ChangeQuirk();
    void ChangeProgress();
    void ChangeCaptureDelivery();
    void SendLateCaptured();
    void ChangeCameraFound();
    void ExhaustAllocator();
    void SetQuirk(uint32_t which, bool on);

    static constexpr uint32_t kQuirkCount = 8;

    MallocSpy& spy_;
    Random& random_;

    SimQuirks quirks_ = kSimQuirksOff;
    int32_t captureDelivery_ = SIM_CAPTURE_INSIDE_START;
    bool cameraFound_ = true;
    uint64_t now_ = 0;
    uint64_t cameraBackAt_ = 0;
    uint64_t quirkEnds_[kQuirkCount] = {};  // 0 for a quirk that is off
    struct PendingLie {
        int32_t ordinal;
        int32_t callsLeft;  // 1: the next call of the ordinal
        int32_t action;
    };
    std::vector<PendingLie> lies_;
};

}  // namespace soak
