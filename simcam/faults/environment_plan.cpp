/*
 * Reads two environment variables into a plan: the log file's name as it stands, and the failure
 * text through ParseFailurePlan, which yields either a list of failures or an error.
 */
#include "environment_plan.h"

#include <windows.h>

namespace simcam {

namespace {

std::wstring Variable(const wchar_t* name) {
    const DWORD needed = GetEnvironmentVariableW(name, nullptr, 0);
    if (needed == 0) return std::wstring();
    std::wstring value(needed, L'\0');
    const DWORD length = GetEnvironmentVariableW(name, &value[0], needed);
    value.resize(length < needed ? length : 0);
    return value;
}

}  // namespace

EnvironmentPlan ReadEnvironmentPlan() {
    static const wchar_t kVariable[] = L"DIGITACAM_SIM_FAIL";
    EnvironmentPlan plan;
    plan.logFile = Variable(L"DIGITACAM_SIM_LOG");
    const std::wstring value = Variable(kVariable);
    if (value.empty()) return plan;
    std::wstring error;
    if (!ParseFailurePlan(value, &plan.failures, &error)) {
        // Entries before the wrong one are already in the list; clearing it keeps half a plan from
        // being armed.
        plan.failures.clear();
        plan.error = std::wstring(kVariable) + L"=\"" + value + L"\" is not valid: " + error;
    }
    return plan;
}

}  // namespace simcam
