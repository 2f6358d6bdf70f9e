// DIGITACAM_SIM_FAIL: failures armed from the environment, so that a whole
// program (the host tool, say) can run against a failing camera without a
// line of control code.
#pragma once

#include <string>
#include <vector>

#include "failure_plan.h"

namespace simcam {

struct EnvironmentPlan {
    std::vector<PlannedFailure> failures;
    // Why the variable's value does not parse, naming the variable and the
    // value; empty when it parses or is not set.
    std::wstring error;
};

EnvironmentPlan ReadEnvironmentPlan();

}  // namespace simcam
