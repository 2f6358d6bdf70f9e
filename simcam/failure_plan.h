// Failures armed by SimCam_FailCall: "the nth call of operation X from now
// returns code C". Every call of an operation counts, failed ones included.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "digitacam.h"

namespace simcam {

// Every ordinal is below this bound.
constexpr int32_t kOrdinalLimit = 64;
static_assert(kOrdinalStopLibrary < kOrdinalLimit, "the plan counts every operation");

class FailurePlan {
public:
    // Arming the same call twice keeps the later code. An nth below 1 or an
    // ordinal no operation has arms nothing.
    void Arm(int32_t ordinal, int32_t nth, int32_t code);
    // Counts one call of `ordinal`; true, with the armed code, when that call
    // is to fail.
    bool Take(int32_t ordinal, int32_t* code);
    void Clear() noexcept { armed_.clear(); }

private:
    uint64_t calls_[kOrdinalLimit] = {};
    std::map<std::pair<int32_t, uint64_t>, int32_t> armed_;
};

struct PlannedFailure {
    int32_t ordinal;
    int32_t nth;
    int32_t code;
};

// A plan as DIGITACAM_SIM_FAIL gives it: "ORDINAL:NTH:CODE[,ORDINAL:NTH:CODE...]",
// whole decimal numbers, ORDINAL one of the operations', NTH 1 or more, CODE
// any 32-bit value; blanks around entries and numbers are allowed, and an
// empty plan arms nothing. False, with *error naming the first entry that is
// wrong and how, when the text is anything else.
bool ParseFailurePlan(const std::wstring& text, std::vector<PlannedFailure>* failures, std::wstring* error);

}  // namespace simcam
