// DIGITACAM_SIM_FAIL: failures armed from the environment, so that a whole
// program (the host tool, say) can run against a failing camera without a
// line of control code; DIGITACAM_SIM_LOG: a file the call log goes to, so
// that such a run shows which calls it made.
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
    // DIGITACAM_SIM_LOG's value; empty when not set.
    std::wstring logFile;
};

EnvironmentPlan ReadEnvironmentPlan();

}  // namespace simcam
