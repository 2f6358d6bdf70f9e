// Calls armed by SimCam_FailCall and SimCam_ArmFault: "the nth call of
// operation X from now returns code C", or "... takes an action" (one of
// include/simcam_fault_actions.h: a lie about what it hands over, a fault
// inside the call). Every call of an operation counts, failed ones included.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "digitacam.h"
#include "simcam_control.h"

namespace simcam {

// Every ordinal is below this bound.
constexpr int32_t kOrdinalLimit = 64;
static_assert(kOrdinalStopLibrary < kOrdinalLimit, "the plan counts every operation");

// What one armed call does: fail at once with `code` (action
// SIM_ACTION_NONE), or take the action with `arg`, failing with `code`
// where the action fails.
struct ArmedCall {
    int32_t code;
    int32_t action;
    int32_t arg;
};

// Whether the action is one of the operation's (or of any operation's).
bool IsActionOf(int32_t action, int32_t ordinal);

class FailurePlan {
public:
    // Arming the same call twice keeps the later arming. An nth below 1, an
    // ordinal no operation has, or an action that is not the operation's
    // arms nothing.
    void Arm(int32_t ordinal, int32_t nth, const ArmedCall& armed);
    // Counts one call of `ordinal`; true, with what was armed, when that call
    // is armed.
    bool Take(int32_t ordinal, ArmedCall* armed);
    void Clear() noexcept { armed_.clear(); }

private:
    uint64_t calls_[kOrdinalLimit] = {};
    std::map<std::pair<int32_t, uint64_t>, ArmedCall> armed_;
};

struct PlannedFailure {
    int32_t ordinal;
    int32_t nth;
    ArmedCall armed;
};

// A plan as DIGITACAM_SIM_FAIL gives it (simcam_control.h has the syntax);
// an empty plan arms nothing. False, with *error naming the first entry
// that is wrong and how, when the text is anything else.
bool ParseFailurePlan(const std::wstring& text, std::vector<PlannedFailure>* failures, std::wstring* error);

}  // namespace simcam
