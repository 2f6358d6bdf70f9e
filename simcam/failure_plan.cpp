/*
 * Counts the calls of each operation and hands back the armed code when the count reaches it. Arm
 * turns a relative nth into an absolute call number, so Take needs one exact lookup and uses each
 * arming once.
 */
#include "failure_plan.h"

namespace simcam {

void FailurePlan::Arm(int32_t ordinal, int32_t nth, int32_t code) {
    if (ordinal <= 0 || ordinal >= kOrdinalLimit || nth < 1) {
        return;
    }
    armed_[{ordinal, calls_[ordinal] + static_cast<uint64_t>(nth)}] = code;
}

bool FailurePlan::Take(int32_t ordinal, int32_t* code) {
    if (ordinal <= 0 || ordinal >= kOrdinalLimit) {
        return false;
    }
    const uint64_t call = ++calls_[ordinal];
    if (armed_.empty()) {
        return false;
    }
    const auto found = armed_.find({ordinal, call});
    if (found == armed_.end()) {
        return false;
    }
    *code = found->second;
    armed_.erase(found);
    return true;
}

}  // namespace simcam
