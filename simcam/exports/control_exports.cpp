// The simulator's control interface (simcam_control.h), exported by name:
// every knob of include/simcam_control_knobs.h forwards to its Simulator
// method. Control calls are not camera-library calls: they are neither
// logged nor counted for failure injection. Nothing is thrown out of the
// library; a call that runs out of memory does nothing, or answers the
// knob's failed value.
#include "simcam_control.h"

#include "simulator.h"

namespace {

template <typename Work, typename Failed>
auto Guarded(Work work, Failed failed) noexcept -> decltype(failed()) {
    try {
        return work(simcam::Simulator::Instance());
    } catch (...) {
        return failed();
    }
}

}  // namespace

extern "C" {

#define SIMCAM_KNOB(RESULT, NAME, PARAMETERS, ARGUMENTS, FAILED, METHOD)                   \
    RESULT __cdecl NAME PARAMETERS noexcept {                                              \
        return Guarded([&](simcam::Simulator& s) -> RESULT { return s.METHOD ARGUMENTS; }, \
                       []() -> RESULT { return FAILED; });                                 \
    }
#include "simcam_control_knobs.h"
#undef SIMCAM_KNOB

}  // extern "C"
