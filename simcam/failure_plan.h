// Calls armed by SimCam_FailCall and SimCam_ArmAction: "the nth call of
// operation X from now returns code C", or "... does its work and then lies
// about what it hands over" (an action, SIM_ACTION_* of simcam_control.h).
// Every call of an operation counts, failed ones included.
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

// What one armed call does: fail with `code` (action SIM_ACTION_NONE), or
// run and then tell the action's lie, with `arg`.
struct ArmedCall {
    int32_t code;
    int32_t action;
    int32_t arg;
};

// The operation an action lies in, or 0 for no action of that number.
int32_t ActionOrdinal(int32_t action);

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

// A plan as DIGITACAM_SIM_FAIL gives it (simcam_control.h has the syntax):
// entries ORDINAL:NTH:CODE or ORDINAL:NTH:ACTION[=ARG] separated by commas,
// whole decimal numbers, ORDINAL one of the operations', NTH 1 or more, CODE
// and ARG any 32-bit value, ACTION the name of one of that operation's
// actions; blanks around entries, numbers and names are allowed, and an
// empty plan arms nothing. False, with *error naming the first entry that is
// wrong and how, when the text is anything else.
bool ParseFailurePlan(const std::wstring& text, std::vector<PlannedFailure>* failures, std::wstring* error);

}  // namespace simcam
